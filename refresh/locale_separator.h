#pragma once
// The user's decimal separator, which the number readings are given.

namespace updater {

// The decimal separator of the user's locale, or '.' where the locale gives
// none (or one that is not a single 8-bit character).
char LocaleDecimalSeparator();

}  // namespace updater
