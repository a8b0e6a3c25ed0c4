/*
 * Turns date and time text into an instant with its UTC offset, and back into RFC 3339 text. Both
 * parsers move a cursor over the text, collect the fields as written and leave range checks on the
 * date and time of day to one shared conversion. That conversion subtracts the offset to get UTC
 * seconds; the writer adds it again to show the same wall-clock time. Parsing reports bad text as
 * an empty optional.
 */
#include "core/timestamp.h"

#include <cstdio>

#include "core/local_time.h"

namespace cuvelo::core {
namespace {

using namespace std::chrono;

// Reads the text left to right; every step either consumes what it expects or reports false.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool peekDigit() const { return pos_ < text_.size() && isDigit(text_[pos_]); }
  bool take(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  bool takeAny(std::string_view chars) {
    if (pos_ >= text_.size() || chars.find(text_[pos_]) == std::string_view::npos) return false;
    ++pos_;
    return true;
  }
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  // Between `min_digits` and `max_digits` decimal digits.
  bool number(int min_digits, int max_digits, int& out) {
    out = 0;
    int n = 0;
    while (n < max_digits && peekDigit()) {
      out = out * 10 + (text_[pos_++] - '0');
      ++n;
    }
    return n >= min_digits;
  }
  // Digits after a decimal point as nanoseconds; digits past the ninth are dropped.
  void fraction(std::int32_t& nanos) {
    nanos = 0;
    int n = 0;
    while (peekDigit()) {
      // Nine digits at most are added up, so the value stays below 1,000,000,000 and fits in 32
      // bits.
      if (n < 9) nanos = nanos * 10 + (text_[pos_] - '0');
      ++pos_;
      ++n;
    }
    // Scales a short fraction up to nanoseconds: ".5" gives 5 after one digit, then eight
    // multiplications make it 500,000,000.
    for (; n < 9; ++n) nanos *= 10;
  }

 private:
  static bool isDigit(char c) { return c >= '0' && c <= '9'; }
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The fields as the text states them, in its own zone. The defaults matter: a date without a time
// means midnight, and a missing zone means UTC.
struct Civil {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::int32_t nanos = 0;
  std::int32_t offset_seconds = 0;
};

std::optional<Timestamp> fromCivil(const Civil& c) {
  const year_month_day date{year{c.year}, month{static_cast<unsigned>(c.month)},
                            day{static_cast<unsigned>(c.day)}};
  // The parsers only limit the number of digits, so 29 February 2025 and hour 24 are turned away
  // here. A leap second written as 60 is refused too.
  if (!date.ok() || c.hour > 23 || c.minute > 59 || c.second > 59) return std::nullopt;
  // The wall-clock time counted as if it were UTC; subtracting the offset gives the instant.
  // 09:15:02 at +01:00 is 33302 seconds into the day, less 3600 is 29702, or 08:15:02 UTC.
  const std::int64_t local = sys_days{date}.time_since_epoch().count() * 86400LL + c.hour * 3600LL +
                             c.minute * 60LL + c.second;
  return Timestamp(local - c.offset_seconds, c.nanos, c.offset_seconds);
}

// "+01:00", "-5", "+0530" is not accepted; hours 0–23 and minutes 0–59.
bool zoneOffset(Cursor& in, int min_hour_digits, bool minutes_required, std::int32_t& out) {
  // Looked at before takeAny consumes the sign.
  const bool negative = in.peek('-');
  if (!in.takeAny("+-")) return false;
  int hours = 0, minutes = 0;
  if (!in.number(min_hour_digits, 2, hours) || hours > 23) return false;
  // Without a colon only the hours are consumed: of "+0530" the "30" stays behind, and the
  // callers' end check refuses it.
  if (in.take(':')) {
    if (!in.number(2, 2, minutes) || minutes > 59) return false;
  } else if (minutes_required) {
    return false;
  }
  // The sign covers the minutes as well: -05:30 is -(18000 + 1800) = -19800.
  out = (hours * 3600 + minutes * 60) * (negative ? -1 : 1);
  return true;
}

}  // namespace

// The offset is cut to whole minutes, towards zero, because the written form has no seconds for
// it. The instant is not affected.
Timestamp::Timestamp(std::int64_t unix_seconds, std::int32_t nanos, std::int32_t offset_seconds)
    : unix_seconds_(unix_seconds), nanos_(nanos), offset_seconds_(offset_seconds / 60 * 60) {}

Timestamp Timestamp::now() {
  return at(system_clock::now());
}

Timestamp Timestamp::at(system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  const std::int64_t seconds = duration_cast<std::chrono::seconds>(since).count();
  const auto nanos = static_cast<std::int32_t>(duration_cast<nanoseconds>(since).count() -
                                               seconds * 1'000'000'000);
  // The offset in force at `time` itself, so a summer time keeps its summer offset when it is
  // converted in winter.
  return Timestamp(seconds, nanos, core::localUtcOffsetSeconds(time));
}

std::optional<Timestamp> Timestamp::parseRfc3339(std::string_view text) {
  Cursor in(text);
  Civil c;
  if (!in.number(4, 4, c.year) || !in.take('-') || !in.number(2, 2, c.month) || !in.take('-') ||
      !in.number(2, 2, c.day) || !in.takeAny("Tt") || !in.number(2, 2, c.hour) || !in.take(':') ||
      !in.number(2, 2, c.minute) || !in.take(':') || !in.number(2, 2, c.second)) {
    return std::nullopt;
  }
  if (in.take('.')) {
    // fraction() accepts an empty run of digits as zero, so the digit required after the point has
    // to be checked first.
    if (!in.peekDigit()) return std::nullopt;
    in.fraction(c.nanos);
  }
  if (!in.takeAny("Zz") && !zoneOffset(in, 2, true, c.offset_seconds)) return std::nullopt;
  if (!in.atEnd()) return std::nullopt;
  return fromCivil(c);
}

std::optional<Timestamp> Timestamp::parseYaml(std::string_view text) {
  Cursor in(text);
  Civil c;
  if (!in.number(4, 4, c.year) || !in.take('-') || !in.number(1, 2, c.month) || !in.take('-') ||
      !in.number(1, 2, c.day)) {
    return std::nullopt;
  }
  // A date alone is complete: midnight UTC.
  if (in.atEnd()) return fromCivil(c);
  if (!in.takeAny("Tt")) {
    if (!in.peek(' ') && !in.peek('\t')) return std::nullopt;
    in.skipBlanks();
  }
  if (!in.number(1, 2, c.hour) || !in.take(':') || !in.number(2, 2, c.minute) || !in.take(':') ||
      !in.number(2, 2, c.second)) {
    return std::nullopt;
  }
  if (in.take('.')) in.fraction(c.nanos);
  // Blanks may stand before the zone, as in "9:00:00.10 -5".
  in.skipBlanks();
  // Text that ends here has no zone and keeps offset 0. The end must be tested first, since
  // zoneOffset fails on empty input.
  if (!in.atEnd() && !in.takeAny("Zz") && !zoneOffset(in, 1, false, c.offset_seconds)) {
    return std::nullopt;
  }
  if (!in.atEnd()) return std::nullopt;
  return fromCivil(c);
}

std::string Timestamp::toRfc3339() const {
  const std::int64_t local = unix_seconds_ + offset_seconds_;
  // Floor division, so that times before 1970 land on the right day.
  std::int64_t days = local / 86400;
  std::int64_t rest = local % 86400;
  // For -1 the division gives day 0 and rest -1; the correction makes that day -1 and rest 86399,
  // which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const year_month_day date{sys_days{std::chrono::days{days}}};
  char out[64];
  int n = std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()),
                        unsigned(date.month()), unsigned(date.day()), int(rest / 3600),
                        int(rest / 60 % 60), int(rest % 60));
  if (nanos_ != 0) {
    char digits[16];
    // Padded to nine digits so that leading zeros survive: 1 ns is "000000001". Trailing zeros are
    // then dropped, which ends at a digit because nanos_ is not 0 here.
    std::snprintf(digits, sizeof digits, "%09d", nanos_);
    int len = 9;
    while (digits[len - 1] == '0') --len;
    n += std::snprintf(out + n, sizeof out - n, ".%.*s", len, digits);
  }
  // An offset of zero is written as Z, even if the text read had "+00:00".
  if (offset_seconds_ == 0) {
    std::snprintf(out + n, sizeof out - n, "Z");
  } else {
    // Made positive before it is split, so that the remainder carries no sign of its own: -19800
    // gives 330 minutes, written "-05:30".
    const int minutes = (offset_seconds_ < 0 ? -offset_seconds_ : offset_seconds_) / 60;
    std::snprintf(out + n, sizeof out - n, "%c%02d:%02d", offset_seconds_ < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
  }
  return out;
}

}  // namespace cuvelo::core
