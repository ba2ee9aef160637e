/*
 * Scans page text directly, without building a tree. eachStartTag locates each matching start tag,
 * has parseAttributes turn its inside into a map, and passes that map on with the position where
 * the content begins. findElements and elementTexts are two visitors over this scan, both
 * filtering with hasClass, and both return their results in page order.
 */
#include "support/MarkupElements.h"

#include <sstream>

namespace vialpolicy::testing {

namespace {

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
}

// The name="value" pairs of a start tag's inside.
Attributes parseAttributes(const std::string& text) {
    // For the inside ` class="bar wide" x="3"` the map gets class as "bar wide" and x as "3". A
    // name with no ="..." after it is skipped, and a repeated name keeps its last value.
    Attributes attributes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isNameCharacter(text[i])) {
            ++i;
            continue;
        }
        const std::size_t nameStart = i;
        while (i < text.size() && isNameCharacter(text[i])) {
            ++i;
        }
        const std::string name = text.substr(nameStart, i - nameStart);
        if (i + 1 < text.size() && text[i] == '=' && text[i + 1] == '"') {
            const std::size_t valueEnd = text.find('"', i + 2);
            // Without a closing quote the value has no end, so parsing stops and keeps the pairs
            // already read.
            if (valueEnd == std::string::npos) {
                break;
            }
            attributes[name] = text.substr(i + 2, valueEnd - i - 2);
            // Continues past the closing quote, so that words inside a value are not taken for
            // names.
            i = valueEnd + 1;
        }
    }
    return attributes;
}

bool hasClass(const Attributes& attributes, const std::string& cls) {
    if (cls.empty()) {
        return true;
    }
    const auto found = attributes.find("class");
    if (found == attributes.end()) {
        return false;
    }
    // The attribute is a list separated by white space and whole words are compared: "bar" matches
    // "wide bar" but not "bar-wide".
    std::istringstream words(found->second);
    for (std::string word; words >> word;) {
        if (word == cls) {
            return true;
        }
    }
    return false;
}

// Calls visit(attributes, position after the start tag) for every start tag <tag ...>.
template <typename Visit>
void eachStartTag(const std::string& page, const std::string& tag, Visit visit) {
    const std::string opening = "<" + tag;
    // The search resumes one character after the last match rather than after its end tag, so
    // elements nested in the content are visited too.
    for (std::size_t at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1)) {
        const std::size_t after = at + opening.size();
        if (after >= page.size() || (page[after] != '>' && page[after] != ' ' && page[after] != '\n' &&
                                     page[after] != '/')) {
            continue;  // a longer tag name that starts the same
        }
        const std::size_t close = page.find('>', after);
        if (close == std::string::npos) {
            return;
        }
        visit(parseAttributes(page.substr(after, close - after)), close + 1);
    }
}

}  // namespace

std::vector<Attributes> findElements(const std::string& page, const std::string& tag, const std::string& cls) {
    std::vector<Attributes> found;
    eachStartTag(page, tag, [&](Attributes attributes, std::size_t) {
        if (hasClass(attributes, cls)) {
            found.push_back(std::move(attributes));
        }
    });
    return found;
}

std::vector<std::string> elementTexts(const std::string& page, const std::string& tag, const std::string& cls) {
    std::vector<std::string> texts;
    eachStartTag(page, tag, [&](const Attributes& attributes, std::size_t contentStart) {
        // The end tag is searched from the content start, so an earlier element's end tag cannot
        // match. An element without one adds no text.
        const std::size_t end = page.find("</" + tag + ">", contentStart);
        if (hasClass(attributes, cls) && end != std::string::npos) {
            texts.push_back(page.substr(contentStart, end - contentStart));
        }
    });
    return texts;
}

}  // namespace vialpolicy::testing
