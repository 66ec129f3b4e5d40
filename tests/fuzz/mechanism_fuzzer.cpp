// libFuzzer target: bytes are read as a mechanism file and, when they read, built into a
// hidden window's GL context (run under Xvfb) and moved. The reader's contract is checked
// after each: a file either reads or says one thing wrong at a place inside it, and
// whatever reads builds and moves without a fault.
#include "mechanism/KivoDev.h"
#include "mechfile/MechanismFile.h"

#include "HiddenContext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kivo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    openHiddenContext("mechanism fuzzer");
    return 0;
}

namespace {
[[noreturn]] void breach(const char* what, const std::string& detail) {
    std::fprintf(stderr, "reader contract broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

int partsIn(const DeviceDescription& d) {
    int n = static_cast<int>(d.parts.size() + d.linkages.size());
    for (const DeviceDescription& c : d.devices)
        n += 1 + partsIn(c);
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        MechanismDescription d = readMechanismText(text, "fuzz.yaml");
        // Building records display lists: keep to files a person might write.
        if (partsIn(d.top) > 200) return 0;
        std::unique_ptr<Mechanism> m = buildMechanism(std::move(d));
        for (float t : {0.0f, 0.5f, 3.0f})
            m->update(t);
    } catch (const MechanismFileError& e) {
        const std::string what = e.what();
        if (e.line < 1 || e.column < 1) breach("a place before the file's start", what);
        if (e.message.empty()) breach("an error that says nothing", what);
        if (what.find('\n') != std::string::npos) breach("an error of more than one line", what);
        if (what.rfind("fuzz.yaml:", 0) != 0) breach("an error that does not name the file", what);
    }
    return 0;
}
