// Prints the description of every parameter as JSON, for the page's form
// when the page is put together: the form then offers exactly the
// parameters the calculator takes, in its order, with its kinds and ranges.
#include <cstdio>
#include <string>

#include "run/ParameterDescription.h"

int main() {
    const std::string json = vialpolicy::parameterDescriptionsJson();
    return std::fwrite(json.data(), 1, json.size(), stdout) == json.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
