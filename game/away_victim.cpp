// A player fought while away is settled on a fresh read under the hold: its fall, the spoils,
// the notice and the news of a win as one step; the gold a grab moves in one write.
#include <algorithm>

#include "door/file_forms.hpp"
#include "engine/rules/stats.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/char_lock.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/hold.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/lookups.hpp"
#include "engine/text/text_file.hpp"
#include "game/combat_internal.hpp"
#include "game/me.hpp"

namespace {
// A player fought while away, on a fresh read, is as the fight found it: still away and
// alive, asleep where it was, and not played since (every log-on stamps the creation text and
// the day). A guest who woke and left, or a victim another winner killed meanwhile, is not.
bool as_found(const character_record& v, const character_record& found) {
    return !character_on_line(v) && !v.dead && v.sleeping_inn == found.sleeping_inn &&
           v.sleeping_guild == found.sleeping_guild && v.last_day == found.last_day &&
           v.created_text.view() == found.created_text.view();
}
}  // namespace

bool settle_victim(character_record& foe, int& gems) {
    hold_guard hold;
    refresh_char_file();
    const character_record* v = player_record(foe);
    if (!v || v == cur_char || !as_found(*v, foe)) return false;
    character_record before = me();
    character_record fallen = *v;
    foe.experience = v->experience;
    death_loss lost = mark_death(fallen);
    fallen.sleeping_inn = 0;
    foe.gold = lost.gold;
    add_experience(me(), lost.experience);
    add_gold(me(), lost.gold);
    if (foe.experience > 0 || foe.gold > 0) gems = gems_found();
    add_gems(me(), gems);
    std::string attacker = own_proper_name(), victim = proper_name_of(foe);
    text_list notice;
    for (const std::string& l :
         {std::string("#0000 `%System Message"), "  `4" + attacker + " has attacked you!",
          std::string("  `3You have been killed."),
          "  You have lost `4" + comma_number(lost.experience) + "`3 experience.", std::string("~")})
        add_desc_line(l, notice);
    run_plan(step_plan("WIN")
                 .own(before)
                 .other(*v, fallen)
                 .letter(v->number, notice)
                 .news(news_lines({"`%In ~ar player fight today :",
                                   "  ~Tg `!" + attacker + "`3 has killed ~tb `!" + victim + "`3."})));
    return true;
}

std::int64_t take_players_gold(const character_record& foe, std::int64_t wanted) {
    std::int64_t taken = 0;
    update_under_hold([&] {
        character_record* v = player_record(foe);
        if (!v || v == cur_char || !as_found(*v, foe)) return;
        taken = std::clamp<std::int64_t>(wanted, 0, std::max<std::int32_t>(v->gold, 0));
        v->gold = clamp_to<std::int32_t>(v->gold - taken);
        add_gold(me(), taken);
    });
    return taken;
}
