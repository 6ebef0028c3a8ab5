#pragma once
// The name rule: how the bytes of a member's name become the UTF-8 text that
// the list shows and the add-on's file holds.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/code_page_1252.h"
#include "text/utf8_text.h"

namespace updater {

// Appends the UTF-8 form of `character`, which is at most U+10FFFF and no surrogate.
void AppendUtf8(std::string& text, char32_t character);

// Bytes that are valid UTF-8 stay as they are; otherwise each byte from 80 on
// becomes its Windows-1252 character written in UTF-8, so 5A 6F EB gives 5A 6F C3 AB.
std::string Utf8Name(std::string_view bytes);

// Numeric character references (&#1051; &#x41B;) and &amp; &lt; &gt; &quot;
// decoded to UTF-8. A reference to no character UTF-8 can carry (0, a
// surrogate, beyond U+10FFFF) stays as it is written.
std::string WithReferencesDecoded(std::string_view text);

// A name as a classic standings page writes it in the member link: raw 8-bit
// or UTF-8 bytes, characters beyond its code page as numeric references.
std::string ClassicMemberName(std::string_view bytes);

// The bytes of a URL's query value: each "%XX" (two hexadecimal digits)
// becomes its byte and each '+' a blank. A '%' without two digits after it
// stays, and so does "%00": no name holds a zero byte.
std::string PercentDecoded(std::string_view text);

// The text with a site's own HTML escaping undone, once: &amp; &lt; &gt;
// &quot; and &#039; become the character they stand for; what that gives is
// not looked at again, so "&amp;#1051;" becomes "&#1051;".
std::string WithSiteEscapingUndone(std::string_view text);

// A name as a classic page writes it in a link that begins "./": the site
// escaped it for HTML, then percent-encoded it. Both are undone before the
// name rule of ClassicMemberName.
std::string EncodedClassicMemberName(std::string_view bytes);

}  // namespace updater
