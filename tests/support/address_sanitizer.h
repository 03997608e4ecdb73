#pragma once
// Whether the tests were built with AddressSanitizer. A program built with it reserves terabytes
// of address space for its shadow memory at start, so under an address-space limit it cannot
// even start: the tests that set one skip in that build.

namespace talveron::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace talveron::testing
