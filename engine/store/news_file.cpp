#include "engine/store/news_file.hpp"

#include <algorithm>

#include "engine/store/file_access.hpp"
#include "engine/store/strings.hpp"

namespace {
constexpr char end_of_text = '\x1a';
}  // namespace

std::string news_file_name(int days_ago) { return "news" + int_to_str(days_ago) + ".dat"; }

std::string news_header() {
    std::string divider = "`#";
    for (int i = 0; i < 77; ++i) divider += i % 2 == 0 ? '-' : '=';
    return "`c  `!The News of the Realm       " + pad_left(today_string(), 44) + "\n" + divider + "\n";
}

void append_todays_news(std::string_view item) {
    std::string name = news_file_name(0);
    // A text file ends at an end-of-text byte (a DOS editor's Ctrl-Z): one written into today's
    // news would hide every item added after it, so an item never carries one.
    std::string added(item);
    std::replace(added.begin(), added.end(), end_of_text, '.');
    bool ok = locked_append_when_free(
        name, [&added](std::int64_t size) { return size == 0 ? news_header() + added : added; });
    if (!ok) file_write_failed(name);
}
