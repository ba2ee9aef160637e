// Finds elements of a generated page by tag and class and reads their
// attributes, enough to check the numbers a page carries.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vialpolicy::testing {

using Attributes = std::map<std::string, std::string>;

// Every start tag <tag ...> whose class attribute contains cls (any class when cls is empty).
std::vector<Attributes> findElements(const std::string& page, const std::string& tag, const std::string& cls = "");

// The text between the start tag of the element with these attributes and its end tag, for
// elements holding only text.
std::vector<std::string> elementTexts(const std::string& page, const std::string& tag, const std::string& cls);

}  // namespace vialpolicy::testing
