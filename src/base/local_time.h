#pragma once
// Times as a results document gives them: ISO 8601 in the machine's time zone, with the
// offset written out, so a reader needs no zone of its own to place them.
#include <string>
#include <string_view>

namespace base {

// xsd:dateTime ("2026-12-17T20:05:00.5Z", "...+02:00") -> the same instant in the local
// time zone, "2026-12-17T21:05:00.500000+01:00". The fraction is cut to six digits and
// kept only when those are not all zero; a time without an offset is taken as UTC. Text
// that is not an xsd:dateTime comes back unchanged.
std::string local_iso_time(std::string_view xsd_date_time);

}  // namespace base
