#pragma once

#include <string>
#include <string_view>

namespace ovrik::FeedbackMail {

inline constexpr std::string_view kBugReportSubject = "Ovrik bug report";
inline constexpr std::string_view kFeatureRequestSubject = "Ovrik feature request";

// A new message to `address` with `subject` and nothing else, as a mailto address; the address
// and the subject are percent-encoded. `fallback` (the maker's page) when no message can be
// addressed: an empty address, or one that is not a single mailbox.
std::string mailto(std::string_view address, std::string_view subject, std::string_view fallback);

} // namespace ovrik::FeedbackMail
