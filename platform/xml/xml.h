#pragma once
// XML reader for downloaded documents (catalogue feed, geocoding answers). Parsing never throws; a
// failed parse leaves an empty document and an error text. Nodes are light handles that stay valid
// while their Document lives.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

class Document;

// An element of a parsed document, or an empty handle (reads as false, every query answers empty).
class Node {
public:
    Node() = default;

    explicit operator bool() const { return node_ != nullptr; } // refers to an element
    bool operator==(const Node& other) const { return node_ == other.node_; }

    std::string_view name() const; // element name, empty for an empty handle
    std::string innerText() const; // all text below it, concatenated in document order
    std::string_view attribute(std::string_view name) const; // attribute value, empty if absent
    Node child(std::string_view name) const;                 // first child element with that name
    std::vector<Node> children() const;                      // child elements in document order
    std::vector<Node> children(std::string_view name) const; // child elements with that name
    Node findFirst(std::string_view name) const; // first descendant element with that name (depth first)
    std::vector<Node> select(std::string_view path) const; // descendants along "A/B/C" (names, '*' = any)
    Node selectFirst(std::string_view path) const;         // first of select(path)

private:
    friend class Document;
    explicit Node(void* node) : node_(node) {}
    void* node_ = nullptr; // the library's node; opaque so game code never sees its headers
};

// A parsed XML text.
class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    bool parse(std::string_view text); // replaces the content; false (and error()) on malformed text
    bool ok() const { return ok_; }    // the last parse succeeded
    const std::string& error() const { return error_; } // "line L, column C: what", empty after success

    Node root() const;                                     // the document element, empty if nothing parsed
    std::vector<Node> select(std::string_view path) const; // from the document: "MoreGames/Android/Game"
    Node selectFirst(std::string_view path) const;         // first of select(path)
    Node findFirst(std::string_view name) const;           // first element with that name anywhere

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    std::string error_;
};

} // namespace xml
