// The C functions post.js calls. An answer stays valid until the next call.

#include <cstddef>
#include <string>

#include <emscripten/emscripten.h>

#include "api.h"

namespace {
std::string answer;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* veltrane_call(const char* function, const char* request, std::size_t size)
{
    answer = webcore::call(function, std::string_view(request, size));
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* veltrane_read_share(const char* bytes, std::size_t size, const char* nameForUnnamed)
{
    answer = webcore::readShare(std::string_view(bytes, size), nameForUnnamed);
    return answer.c_str();
}

} // extern "C"
