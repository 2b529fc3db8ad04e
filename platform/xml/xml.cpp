/*
 * Wraps pugixml so that callers see only Document and Node handles. Document::parse loads the text
 * and accepts it when it has exactly one root element; queries then start from the document or
 * from a node and answer with handles that hold the library's raw node pointer. Searches by depth
 * share nextInSubtree and path queries share selectFrom. A new parse replaces the tree, so handles
 * taken before it must not be used after it.
 */
#include "platform/xml/xml.h"

#include <pugixml.hpp>

#include <algorithm>

// Every walk here is iterative: a hostile document may nest deeper than the stack allows.

namespace xml {

namespace {

// Reverses internal_object(), which is how each handle is made; a null pointer becomes an empty
// pugixml node.
pugi::xml_node toPugi(void* p) {
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p));
}

// Text, comment and other non-element nodes never match, not even for "*". Names compare exactly,
// including case and any prefix.
bool nameIs(const pugi::xml_node& n, std::string_view name) {
    return n.type() == pugi::node_element && (name == "*" || std::string_view(n.name()) == name);
}

// Next node after n in document order, staying inside the subtree of top.
pugi::xml_node nextInSubtree(pugi::xml_node n, const pugi::xml_node& top) {
    if (pugi::xml_node c = n.first_child()) return c;
    // Climb until an ancestor has a next sibling, and stop at top so its own siblings are never
    // visited. In <top><a><b/></a><c/></top>, b climbs to a and yields c; c climbs to top and ends
    // the walk.
    while (n && n != top) {
        if (pugi::xml_node s = n.next_sibling()) return s;
        n = n.parent();
    }
    return {};
}

// Pieces are joined without a separator, so <a>x<b>y</b>z</a> gives "xyz". CDATA counts as text.
std::string innerTextOf(const pugi::xml_node& top) {
    std::string out;
    for (pugi::xml_node n = top.first_child(); n; n = nextInSubtree(n, top)) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    }
    return out;
}

// The search begins at the first child, so top itself is never the answer.
pugi::xml_node findFirstIn(const pugi::xml_node& top, std::string_view name) {
    for (pugi::xml_node n = top.first_child(); n; n = nextInSubtree(n, top)) {
        if (nameIs(n, name)) return n;
    }
    return {};
}

// Follows the path one level per segment; parents stay in document order, so results do too.
std::vector<Node> selectFrom(const pugi::xml_node& start, std::string_view path,
                             Node (*wrap)(pugi::xml_node)) {
    std::vector<Node> out;
    if (!start) return out;
    // One leading slash is optional: "/A/B" selects the same as "A/B".
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return out;
    std::vector<pugi::xml_node> level{start};
    std::vector<pugi::xml_node> next;
    while (true) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        // An empty segment, as in "A//B" or "A/", makes the whole path select nothing; out is
        // still empty here.
        if (segment.empty()) return out;
        next.clear();
        for (const pugi::xml_node& parent : level) {
            for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
                if (nameIs(c, segment)) next.push_back(c);
            }
        }
        // The matches become the parents for the next segment, and swapping lets both vectors
        // reuse their storage. A node has one parent, so it cannot appear twice.
        level.swap(next);
        if (slash == std::string_view::npos || level.empty()) break;
        path.remove_prefix(slash + 1);
    }
    out.reserve(level.size());
    for (const pugi::xml_node& n : level)
        out.push_back(wrap(n));
    return out;
}

} // namespace

// Held by pointer so the pugixml document keeps its address when a Document is moved; handles into
// it stay usable after the move.
struct Document::Impl {
    pugi::xml_document doc;
};

// ---- Node

std::string_view Node::name() const {
    return node_ ? toPugi(node_).name() : std::string_view();
}

std::string Node::innerText() const {
    return node_ ? innerTextOf(toPugi(node_)) : std::string();
}

// An absent attribute and one with an empty value both give an empty view. The view points into
// the document's memory, so it must not outlive the tree.
std::string_view Node::attribute(std::string_view name) const {
    if (!node_) return {};
    for (pugi::xml_attribute a = toPugi(node_).first_attribute(); a; a = a.next_attribute()) {
        if (std::string_view(a.name()) == name) return a.value();
    }
    return {};
}

Node Node::child(std::string_view name) const {
    if (!node_) return {};
    for (pugi::xml_node c = toPugi(node_).first_child(); c; c = c.next_sibling()) {
        if (nameIs(c, name)) return Node(c.internal_object());
    }
    return {};
}

std::vector<Node> Node::children() const {
    return children("*");
}

std::vector<Node> Node::children(std::string_view name) const {
    std::vector<Node> out;
    if (!node_) return out;
    for (pugi::xml_node c = toPugi(node_).first_child(); c; c = c.next_sibling()) {
        if (nameIs(c, name)) out.push_back(Node(c.internal_object()));
    }
    return out;
}

Node Node::findFirst(std::string_view name) const {
    if (!node_) return {};
    pugi::xml_node n = findFirstIn(toPugi(node_), name);
    return n ? Node(n.internal_object()) : Node();
}

std::vector<Node> Node::select(std::string_view path) const {
    if (!node_) return {};
    // selectFrom is a free function and cannot reach Node's private constructor; a lambda written
    // inside a member can, so it is passed in.
    return selectFrom(toPugi(node_), path, [](pugi::xml_node n) { return Node(n.internal_object()); });
}

Node Node::selectFirst(std::string_view path) const {
    // Builds the complete result list before taking its first entry, so it costs as much as
    // select.
    std::vector<Node> all = select(path);
    return all.empty() ? Node() : all.front();
}

// ---- Document

Document::Document() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, as unique_ptr needs that to delete it.
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::parse(std::string_view text) {
    // A moved-from Document has no Impl; parsing makes it usable again.
    if (!impl_) impl_ = std::make_unique<Impl>();
    // No doctype or processing instructions are kept, and pugixml never fetches external entities.
    unsigned options = pugi::parse_default;
    // load_buffer works on its own copy, so the caller may release text after the call.
    pugi::xml_parse_result r = impl_->doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
    std::size_t roots = 0;
    // pugixml itself reports a text without any root element as an error but accepts several
    // roots, so they are counted here. When r is good and the count is not 1, there are at least
    // two.
    for (pugi::xml_node n = impl_->doc.first_child(); r && n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) ++roots;
    }
    if (r && roots == 1) {
        ok_ = true;
        error_.clear();
        return true;
    }
    if (r) {
        impl_->doc.reset();
        ok_ = false;
        error_ = "more than one root element";
        return false;
    }
    int line = 1, column = 1;
    // Clamped to the text so the loop below cannot read past its end.
    std::size_t end =
        std::min<std::size_t>(r.offset > 0 ? static_cast<std::size_t>(r.offset) : 0, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    impl_->doc.reset();
    ok_ = false;
    error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + r.description();
    return false;
}

Node Document::root() const {
    // Both tests are needed: a moved-from Document keeps its ok_ value but has no Impl.
    if (!impl_ || !ok_) return {};
    pugi::xml_node n = impl_->doc.document_element();
    return n ? Node(n.internal_object()) : Node();
}

std::vector<Node> Document::select(std::string_view path) const {
    if (!impl_ || !ok_) return {};
    // The document is the parent of the root element, so the first path segment must name the
    // root. Node::select starts one level lower, at the node's children.
    return selectFrom(impl_->doc, path, [](pugi::xml_node n) { return Node(n.internal_object()); });
}

Node Document::selectFirst(std::string_view path) const {
    std::vector<Node> all = select(path);
    return all.empty() ? Node() : all.front();
}

Node Document::findFirst(std::string_view name) const {
    if (!impl_ || !ok_) return {};
    // The walk starts at the document's children, so the root element itself can be the match.
    pugi::xml_node n = findFirstIn(impl_->doc, name);
    return n ? Node(n.internal_object()) : Node();
}

} // namespace xml
