/*
 * Parses short documents from memory and checks what comes back from paths, node handles and error
 * reports. A Document has to parse successfully before its queries find anything, so the tests
 * assert the parse first. Lookups that find nothing give empty handles or lists, which can be
 * queried further without a check. A failed parse empties the Document, even one that held an
 * earlier result.
 */
#include "platform/xml/xml.h"

#include <gtest/gtest.h>

namespace {

// Games sit under two different parents, so a path naming one parent can be told from one using
// the wildcard. The entity in the second name shows that text arrives decoded.
constexpr std::string_view kCatalogue = R"(<?xml version="1.0" encoding="utf-8"?>
<MoreGames>
  <Android>
    <AccountName>Northwind Studio</AccountName>
    <Game><GameName>Alpha</GameName><GameRatting>4.5</GameRatting></Game>
    <Game><GameName>Beta &amp; Co</GameName><GameRatting><![CDATA[5]]></GameRatting></Game>
  </Android>
  <iOS><Game><GameName>Gamma</GameName></Game></iOS>
</MoreGames>)";

// Keeps the order of the nodes, so comparing the result also checks document order. A node without
// a GameName would add an empty string.
std::vector<std::string> names(const std::vector<xml::Node>& nodes) {
    std::vector<std::string> out;
    for (const xml::Node& n : nodes)
        out.push_back(n.child("GameName").innerText());
    return out;
}

TEST(XmlSelect, PathFromTheDocumentFollowsEveryLevelInDocumentOrder) {
    xml::Document doc;
    ASSERT_TRUE(doc.parse(kCatalogue)) << doc.error();
    EXPECT_EQ(names(doc.select("MoreGames/Android/Game")), (std::vector<std::string>{"Alpha", "Beta & Co"}));
    // A leading slash changes nothing, and * stands for exactly one level: here it matches both
    // Android and iOS.
    EXPECT_EQ(names(doc.select("/MoreGames/*/Game")),
              (std::vector<std::string>{"Alpha", "Beta & Co", "Gamma"}));
    EXPECT_EQ(doc.selectFirst("MoreGames/Android/AccountName").innerText(), "Northwind Studio");
}

TEST(XmlSelect, PathsThatMatchNothingAnswerEmpty) {
    xml::Document doc;
    ASSERT_TRUE(doc.parse(kCatalogue));
    // A document path starts at the root element, so "Android/Game" finds nothing. A double or
    // trailing slash makes an empty step that matches no element; it does not mean "at any depth".
    // Names are case-sensitive.
    for (std::string_view path : {"", "/", "Android/Game", "MoreGames//Game", "MoreGames/android/Game",
                                  "MoreGames/Android/Game/", "MoreGames/Android/Game/Nope"}) {
        EXPECT_TRUE(doc.select(path).empty()) << path;
        EXPECT_FALSE(doc.selectFirst(path)) << path;
    }
}

TEST(XmlNodes, ChildrenInnerTextAndFirstByName) {
    xml::Document doc;
    ASSERT_TRUE(doc.parse(
        R"(<result><status>OK</status><address_component><short_name>DE</short_name><type>political</type>)"
        R"(<type>country</type></address_component><n>a<b>b<c>c</c></b>d</n></result>)"));
    xml::Node component = doc.findFirst("address_component");
    ASSERT_TRUE(component);
    std::vector<xml::Node> kids = component.children();
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0].name(), "short_name");
    EXPECT_EQ(component.children("type").size(), 2u);
    EXPECT_EQ(component.children("type")[1].innerText(), "country");
    EXPECT_EQ(doc.findFirst("status").innerText(), "OK");
    // Text is joined across all levels in document order: a, then b and c from the nested
    // elements, then d.
    EXPECT_EQ(doc.root().child("n").innerText(), "abcd");
    // A path from a node starts at its children, so the node's own name is left out, unlike a path
    // from the document.
    EXPECT_EQ(doc.root().selectFirst("address_component/short_name").innerText(), "DE");
    EXPECT_FALSE(doc.findFirst("missing"));
    // Case matters, as in the documents we read.
    EXPECT_FALSE(doc.findFirst("Status"));
}

TEST(XmlNodes, EmptyHandleAnswersEmptyEverywhere) {
    xml::Node none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.innerText(), "");
    EXPECT_FALSE(none.child("a"));
    EXPECT_TRUE(none.children().empty());
    EXPECT_TRUE(none.select("a/b").empty());
    EXPECT_FALSE(none.findFirst("a"));
}

struct BadText {
    std::string_view text;
    std::string_view what; // part of the error text
};

TEST(XmlParse, MalformedTextReportsWhereAndLeavesNothingBehind) {
    // Columns count from 1. The nine characters of "just text" run out at column 10, and in
    // "<a><b></a>" column 9 is the name in the closing tag that doesn't match.
    const BadText cases[] = {
        {"", "line 1, column 1:"},           {"just text", "line 1, column 10: No document element"},
        {"<a><b></a>", "line 1, column 9:"}, {"<a>\n  <b>\n</a>", "line 3, column 3:"},
        {"<a x=1/>", "line 1, column 6:"},   {"<a/><b/>", "more than one root element"},
    };
    for (const BadText& c : cases) {
        xml::Document doc;
        // A good parse comes first, so the checks below also prove that the failed one discards
        // the old tree.
        ASSERT_TRUE(doc.parse("<ok>1</ok>"));
        EXPECT_FALSE(doc.parse(c.text)) << c.text;
        EXPECT_FALSE(doc.ok());
        EXPECT_NE(doc.error().find(c.what), std::string::npos) << c.text << " -> " << doc.error();
        EXPECT_FALSE(doc.root()) << c.text;
        EXPECT_TRUE(doc.select("ok").empty()) << c.text;
    }
}

TEST(XmlParse, DeepNestingDoesNotExhaustTheStack) {
    // Any step that called itself once per level would need 200000 stack frames. Parsing,
    // innerText, the search and the destruction of doc all have to cope with this depth.
    constexpr int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<d>";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</d>";
    xml::Document doc;
    ASSERT_TRUE(doc.parse(text)) << doc.error();
    EXPECT_EQ(doc.root().innerText(), "x");
    // No element has this name, so the search has to go through the whole tree.
    EXPECT_FALSE(doc.findFirst("e"));
}

TEST(XmlParse, ExternalEntitiesAreNeverExpanded) {
    xml::Document doc;
    ASSERT_TRUE(doc.parse(
        R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><a>&e;</a>)"));
    // The reference stays in the text as written, and the declaration itself doesn't make the
    // parse fail.
    EXPECT_EQ(doc.root().innerText(), "&e;");
}

} // namespace
