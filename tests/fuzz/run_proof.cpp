// A run's code as a link brings it: reading it never crashes or makes more than a run can hold, a refused
// code says why in one line with no control character in it, and a code that reads is exactly what
// writing that run gives (one way to write each run, so a changed code is never another valid run).
#include "state/run_proof.h"

#include <string>

#include "fuzz_util.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (bool asText : {false, true}) {
        RunProof proof;
        std::string why;
        const ProofRefusal r = asText ? readProofText(input, proof, why) : decodeProof(input, proof, why);
        if (r != ProofRefusal::kNone) {
            if (why.empty()) fuzz::fault("a refused code says nothing about why");
            for (char c : why)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    fuzz::fault("the reason holds a control character");
            if (!proof.ticks.empty()) fuzz::fault("a refused code left ticks behind");
            continue;
        }
        if (proof.ticks.size() > kMaxProofTicks) fuzz::fault("more ticks than a run can have");
        if (!asText && encodeProof(proof) != input)
            fuzz::fault("a code read back is not what writing its run gives");
    }
    return 0;
}
