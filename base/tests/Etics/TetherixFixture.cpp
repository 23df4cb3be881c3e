// The anchoring plug-in of the tests, installed as "Plugin_Tetherix.dll". It
// writes every request it gets into the file that KORVEX_TETHERIX_REQUEST names
// and answers the text of the file that KORVEX_TETHERIX_ANSWER names ("{}" when
// there is none).
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

extern "C" __attribute__((visibility("default"))) const char* ExecutePlugin(const char* request)
{
    static thread_local std::string answer;
    if (const char* file = std::getenv("KORVEX_TETHERIX_REQUEST"))
        std::ofstream(file, std::ios::binary) << request;
    answer = "{}";
    if (const char* file = std::getenv("KORVEX_TETHERIX_ANSWER")) {
        std::ifstream in(file, std::ios::binary);
        if (in)
            answer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return answer.c_str();
}
