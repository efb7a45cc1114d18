/*
 * Writes an already computed Statistics as JSON, as CSV tables or as a short translated summary.
 * The three reports only build strings; the small helpers above them turn numbers, rates and texts
 * into the form each format needs. JSON and CSV share the number helpers and the state names, so a
 * change there shows in both. A rate without reviews has its own spelling in each format: null, an
 * empty field or a dash.
 */
#include "stats/report.h"

#include <charconv>

#include "util/messagetext.h"

namespace recallix::stats {

namespace {

// Rounds to `decimals` places, then drops what adds nothing. The search for a point protects whole
// numbers: with 0 decimals, 100 stays "100" and does not lose its zeros. The trimming loop stops
// at the point at the latest, so "0.00" becomes "0".
std::string Number(double value, int decimals) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string s(text, r.ptr);
  // 0.9000 -> 0.9, 12.0 -> 12: the shortest that says the same.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

std::string Int(long long value) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

// Null keeps "no reviews" apart from a rate of 0, which means that each review failed.
std::string Rate(const Retention& r) { return r.total == 0 ? "null" : Number(r.Rate(), 4); }
std::string CsvRate(const Retention& r) { return r.total == 0 ? "" : Number(r.Rate(), 4); }

// 90000 ms gives "1.5".
std::string Minutes(std::int64_t ms) { return Number(static_cast<double>(ms) / 60000.0, 2); }

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Indexed like Statistics::states, which Compute fills by the numeric value of the card state; the
// order here must stay the same as that enum's.
constexpr const char* kStateKeys[] = {"new", "learning", "review", "relearning"};

// Puts each item on a line of its own, with commas between items only; an empty list is written as
// "[]" without a line break.
template <typename T, typename Each>
std::string JsonList(const std::vector<T>& items, Each each) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    out += "\n    " + each(items[i]);
  }
  return out + (items.empty() ? "]" : "\n  ]");
}

// byKind is indexed by the numeric value of ReviewKind, so these labels must follow that enum's
// order.
std::string JsonDay(const DayFigures& d) {
  return "{\"date\": " + JsonString(d.date) + ", \"count\": " + Int(d.Count()) +
         ", \"learning\": " + Int(d.byKind[0]) + ", \"young\": " + Int(d.byKind[1]) +
         ", \"mature\": " + Int(d.byKind[2]) + ", \"relearning\": " + Int(d.byKind[3]) +
         ", \"minutes\": " + Minutes(d.milliseconds) + "}";
}

std::string JsonPeriod(const PeriodRetention& p) {
  return "{\"start\": " + JsonString(p.start) + ", \"young\": " + Rate(p.young) +
         ", \"young_reviews\": " + Int(p.young.total) + ", \"mature\": " + Rate(p.mature) +
         ", \"mature_reviews\": " + Int(p.mature.total) + "}";
}

// There is one more edge than there are counts. The last bucket also holds the values beyond the
// last edge, so its "to" is null: with 12 edges and 11 counts, i = 10 makes i + 2 = 12, which is
// no longer below 12.
std::string JsonHistogram(const Histogram& h) {
  std::string out = "[";
  for (std::size_t i = 0; i < h.counts.size(); ++i) {
    if (i) out += ", ";
    out += "{\"from\": " + Number(h.edges[i], 2) + ", \"to\": " +
           (i + 2 < h.edges.size() ? Number(h.edges[i + 1], 2) : std::string("null")) +
           ", \"count\": " + Int(h.counts[i]) + "}";
  }
  return out + "]";
}

// Quotes a field only when a comma, a quote or a line feed would break the row, and doubles the
// quotes inside: a"b becomes "a""b".
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string JsonReport(const Statistics& s, const std::vector<std::string>& orphanLogs) {
  std::string out = "{\n";
  out += "  \"reviews\": " + Int(s.reviews) + ",\n";
  out += "  \"questions\": " + Int(s.questions) + ",\n";
  out += "  \"retention\": " + Rate(s.retention) + ",\n";
  out += "  \"young_retention\": " + Rate(s.youngRetention) + ",\n";
  out += "  \"mature_retention\": " + Rate(s.matureRetention) + ",\n";
  out += "  \"reviews_per_day\": " + JsonList(s.reviewDays, JsonDay) + ",\n";
  out += "  \"due_forecast\": " + JsonList(s.dueForecast, [](const auto& d) {
           return "{\"date\": " + JsonString(d.first) + ", \"count\": " + Int(d.second) + "}";
         }) + ",\n";
  out += "  \"states\": {";
  for (int i = 0; i < 4; ++i) {
    out += std::string(i ? ", " : "") + "\"" + kStateKeys[i] + "\": " + Int(s.states[i]);
  }
  out += "},\n";
  out += "  \"young\": " + Int(s.young) + ",\n";
  out += "  \"mature\": " + Int(s.mature) + ",\n";
  out += "  \"retention_per_week\": " + JsonList(s.weeks, JsonPeriod) + ",\n";
  out += "  \"retention_per_month\": " + JsonList(s.months, JsonPeriod) + ",\n";
  out += "  \"stability\": " + JsonHistogram(s.stability) + ",\n";
  out += "  \"difficulty\": " + JsonHistogram(s.difficulty) + ",\n";
  out += "  \"unreadable_lines\": " + Int(s.unreadableLines) + ",\n";
  // The last member, so no comma follows its list; a member added after it needs one here.
  out += "  \"orphan_logs\": [";
  for (std::size_t i = 0; i < orphanLogs.size(); ++i)
    out += (i ? ", " : "") + JsonString(orphanLogs[i]);
  out += "]\n}\n";
  return out;
}

std::string CsvReport(const Statistics& s) {
  std::string out = "reviews,questions,retention,young_retention,mature_retention\n";
  out += Int(s.reviews) + "," + Int(s.questions) + "," + CsvRate(s.retention) + "," +
         CsvRate(s.youngRetention) + "," + CsvRate(s.matureRetention) + "\n";
  out += "\ndate,count,learning,young,mature,relearning,minutes\n";
  for (const DayFigures& d : s.reviewDays) {
    out += CsvField(d.date) + "," + Int(d.Count()) + "," + Int(d.byKind[0]) + "," +
           Int(d.byKind[1]) + "," + Int(d.byKind[2]) + "," + Int(d.byKind[3]) + "," +
           Minutes(d.milliseconds) + "\n";
  }
  out += "\ndate,due\n";
  for (const auto& [date, count] : s.dueForecast) out += date + "," + Int(count) + "\n";
  out += "\nstate,count\n";
  for (int i = 0; i < 4; ++i) out += std::string(kStateKeys[i]) + "," + Int(s.states[i]) + "\n";
  // Young and mature divide the "review" row above them, so adding up the whole table would count
  // those questions twice.
  out += "young," + Int(s.young) + "\nmature," + Int(s.mature) + "\n";
  // Weeks and months have the same columns and share one loop; the pairs hold pointers, so the
  // lists are not copied.
  for (const auto& [title, periods] : {std::pair("week", &s.weeks), std::pair("month", &s.months)}) {
    out += std::string("\n") + title + ",young_retention,young_reviews,mature_retention,mature_reviews\n";
    for (const PeriodRetention& p : *periods) {
      out += p.start + "," + CsvRate(p.young) + "," + Int(p.young.total) + "," + CsvRate(p.mature) +
             "," + Int(p.mature.total) + "\n";
    }
  }
  for (const auto& [title, h] : {std::pair("stability", &s.stability), std::pair("difficulty", &s.difficulty)}) {
    out += std::string("\n") + title + "_from," + title + "_to,count\n";
    for (std::size_t i = 0; i < h->counts.size(); ++i) {
      // The open end of the last bucket is an empty field here, where JSON has null.
      out += Number(h->edges[i], 2) + "," + (i + 2 < h->edges.size() ? Number(h->edges[i + 1], 2) : "") +
             "," + Int(h->counts[i]) + "\n";
    }
  }
  return out;
}

std::string TextReport(const Statistics& s) {
  int month = 0;
  std::int64_t monthMs = 0;
  // The last 30 entries of the year, today included; the size test keeps the unsigned subtraction
  // from wrapping on a shorter list.
  for (std::size_t i = s.year.size() >= 30 ? s.year.size() - 30 : 0; i < s.year.size(); ++i) {
    month += s.year[i].Count();
    monthMs += s.year[i].milliseconds;
  }
  const auto percent = [](const Retention& r) {
    return r.total == 0 ? std::string("-") : Number(100 * r.Rate(), 1) + "%";
  };
  // The forecast starts with today, so `week` is today and the six days after it, and `all` is the
  // whole forecast.
  int week = 0, all = 0;
  for (std::size_t i = 0; i < s.dueForecast.size(); ++i) {
    if (i < 7) week += s.dueForecast[i].second;
    all += s.dueForecast[i].second;
  }
  std::string out;
  // The minutes are spread over all 30 days, also those without a review: 90 minutes in total read
  // as 3 a day. The c_str() pointers refer to temporaries that live until the end of the
  // statement, so Formatted has to use them within it.
  out += Formatted(_("Reviews: %d, in the last 30 days %d (%s minutes a day)"), s.reviews, month,
                   Number(static_cast<double>(monthMs) / 60000.0 / 30, 1).c_str());
  out += "\n";
  out += Formatted(_("True retention: %s (young %s, mature %s)"), percent(s.retention).c_str(),
                   percent(s.youngRetention).c_str(), percent(s.matureRetention).c_str());
  out += "\n";
  // The arguments follow the sentence: young and mature belong to the review figure, so
  // relearning, states[3], comes last.
  out += Formatted(_("Questions: %d new, %d learning, %d in review (%d young, %d mature), %d "
                     "relearning"),
                   s.states[0], s.states[1], s.states[2], s.young, s.mature, s.states[3]);
  out += "\n";
  out += Formatted(_("Due: %d today, %d within 7 days, %d within 30 days"),
                   s.dueForecast.empty() ? 0 : s.dueForecast[0].second, week, all);
  out += "\n";
  return out;
}

}  // namespace recallix::stats
