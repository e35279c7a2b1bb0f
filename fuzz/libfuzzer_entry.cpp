// The libFuzzer entry of one fuzz program: TIDYZOO_FUZZ_FEED names its entry point in feeds.h. A broken rule
// aborts, which libFuzzer reports as a crash with the input that did it.
#include "feeds.h"

#include <cstdlib>
#include <sanitizer/common_interface_defs.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const tz::fuzz::Breach breach = tz::fuzz::TIDYZOO_FUZZ_FEED({data, size})) {
        // Through the sanitizers' report channel: libFuzzer keeps it open when it closes standard error.
        __sanitizer_report_error_summary(("fuzz: " + *breach).c_str());
        std::abort();
    }
    return 0;
}
