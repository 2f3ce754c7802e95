// The command line (the input holds the arguments, separated by NUL bytes): checking it never crashes,
// and an unusable one is named in one line.
#include <string>
#include <vector>

#include "app/cli.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"velmora"};
    std::string cur;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    if (!cur.empty()) args.push_back(cur);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string error = vel::checkCommandLine(static_cast<int>(args.size()), argv.data());
    if (error.find('\n') != std::string::npos)
        vel::fuzz::fault("the message is more than one line: " + error);
    return 0;
}
