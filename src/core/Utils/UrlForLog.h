#pragma once
// URLs as they may be logged or shown: a pre-signed URL's signature is in its
// query, and user information may hold a password.
#include <string>
#include <string_view>

namespace velquist::utils {

// The URL without user information, query and fragment; control characters
// become "?", and more than 300 characters are cut to 300 and "...".
std::string UrlForLog(std::string_view url);

// The text with every URL in it (from its scheme's "://" up to the next white
// space) written as UrlForLog writes it. For texts of other programs, such as
// the download engine's error messages, that may quote a redirect target.
std::string UrlsInTextForLog(std::string_view text);

} // namespace velquist::utils
