/*
 * Runs the Ancient Sage's wagon, a menu met wherever the player is, that offers two fixed
 * speeches, a full look at another character, and training in a class skill for four gems.
 * ancient_sage reads the menu text and runs the loop. Each handler tells the loop through its
 * return value whether the visit is over: H and M always end it, while S and C end it only when
 * they succeed. sage_lookup_screen is also the statistics display for any character, and reads
 * that character's inventory to name the equipped weapon, armour and shield. Leaving marks the
 * player as having met the traveller.
 */
#include "game/sage.hpp"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string>

#include "door/door.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/screens.hpp"
#include "engine/rules/stats.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/lookups.hpp"
#include "engine/text/macros.hpp"
#include "engine/text/text_file.hpp"
#include "game/menu.hpp"
#include "game/skills.hpp"

namespace {
// Divider printed under the statistics heading; the shorter rule under the skill heading is
// written in place.
constexpr const char* long_rule = "`#-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// The town's history, shown for H; the menu then ends the visit.
void history() {
    disp_line("");
    disp_line("`9  The Sage begins to speak to you :");
    disp_lines({"`%  \"I can sense that you are from the town of Shamile.  These days, that is",
                "  a tough place to live.  I know of the plague upon the land which has been",
                "  brought forth by the coming of the quorvath.  I know not its origin, just the",
                "  vast complications associated with its arrival.  It has not been a good time",
                "  for any town.  People have turned up missing, others have become crazier",
                "  than a court jester.  Other things that have happened are creatures of all",
                "  types getting larger and more aggressive, those things that most have been",
                "  calling \"gems\" have started appearing as well.  Most are not aware of what",
                "  their true nature is.  Believe it or not, those \"gems\" are a waste product",
                "  created by the operation of the quorvath.  I believe that the key to",
                "  eliminating the threat the quorvath poses is locked within its \"gems\".",
                "  Alas, I must be on my way now.  We will see each other again.\""});
}

void quorvath_lore() {
    disp_line("");
    disp_line("`9  The Sage begins to speak to you :");
    disp_lines({"`%  \"The Quorvath seems to appear randomly from time to time, noone can really",
                "  know where it will be at any point in time, but it is said that those who",
                "  have entered it seem to have a keen sense to find it again if they are",
                "  still alive.  Unfortunately, the only living people who have entered the",
                "  quorvath are too crazy to be of any use in locating it.  The graveyard south",
                "  of town seems to be a favored locale, perhaps due to its lack of normal",
                "  population.  Take care my child, we will meet again.\""});
}

// S: true when the visit ends.
bool look_up_player() {
    disp_line("");
    disp_lines({"`9  The Sage looks at you with a disappointed look.",
                "`%  \"If that is what you wish to know about, so be it.", "`%  Who is it you wish to know about?\""});
    disp_text("  `9: `3");
    // The whole typed line goes to char_name_ptr. An unknown name keeps the visit going so the
    // player can choose again, while a found one shows its statistics and ends the visit.
    std::string part = read_line();
    character_record* who = char_name_ptr(part);
    if (!who) {
        disp_line("  `%\"My friend, you must be mistaken, for there is no person who goes");
        disp_line("  by that name in this land.\"");
        return false;
    }
    sage_lookup_screen(*who);
    hit_any_key();
    disp_line("`%  \"I am needed elsewhere, good luck to you.\"");
    return true;
}

// The sage's answer to a purse without four gems; false.
bool gems_short() {
    disp_line("  `%\"I am sorry, but I need to harness the energies of these gems");
    disp_line("  to instruct you in the skills.\"");
    return false;
}

// C: true when the visit ends.
bool learn_class_skill() {
    disp_line("");
    disp_line("`%  \"If you wish to become more proficient in any class, I must ask you");
    disp_line("  for four gems in advance.\"");
    disp_text("  `9Is this still what you wish to know about? (`3Y`9/`3N`9) [`%Y`9] : `%");
    // Only N declines; Enter or any other key counts as the default yes.
    char k = upcase_key(read_key());
    if (k == 'N') {
        write_line("No.");
        return false;
    }
    write_line("Yes.");
    // A first check on the record in memory, made before a class is asked for; the payment below
    // checks the purse on file again.
    if (cur_char->gems < 4) {
        return gems_short();
    }
    int cls = 0;
    // class_of_letter gives 0 for a key that names no class, so the list is shown again until a
    // class letter is pressed; cls is then 1-6, one more than its index into skill_percent and
    // class_letters.
    while (cls == 0) {
        disp_line("");
        // The class letter is printed highlighted in parentheses in place of the name's first
        // character, which substr(1) drops.
        for (int c = 1; c <= 6; ++c)
            disp_line("`3  (`#" + std::string(1, class_letters[c - 1]) + "`3)" + std::string(class_name(c)).substr(1));
        disp_text("`9  Which class do you wish to learn more about? :`% ");
        cls = class_of_letter(read_key());
    }
    write_line(std::string(class_name(cls)));
    // The gems on file pay, and the skill is learnt in the same write.
    bool paid = pay_from_purse({0, 4}, [&](step_plan&) {
        // The {0, 4} price charges the four gems. The character gains 4 points when its class bits
        // include this class, and 2 otherwise. If the cap were 40, then 38 plus 4 stops at 40, and
        // a value already above it, say 45, stays 45 because max keeps the old value. The gems are
        // paid in either case.
        std::int16_t& pct = cur_char->skill_percent[cls - 1];
        int gain = class_bit_set(*cur_char, class_letters[cls - 1]) ? 4 : 2;
        // Never past the masters' ceiling: a change of study sets the level to percentage / 5.
        pct = static_cast<std::int16_t>(std::max<int>(pct, std::min<int>(pct + gain, sage_percent_cap)));
        return true;
    });
    // The plan always returns true, so false here means the purse on file came up short; nothing
    // is taken and the skill is unchanged.
    if (!paid) {
        return gems_short();
    }
    disp_line("");
    disp_lines({"`9  The Ancient Sage takes the gems from you and places them in a diamond",
                "  shaped pattern on the table in front of you, and one by one, he places",
                "  his hand on each gem then upon your forehead.  When he is done, the image",
                "  of you using your new skill fills your mind.",
                "  `%\"That should do it.  Now I must leave to attend to other duties.\""});
    return true;
}
}  // namespace

// x's inventory is read by its number only to name the three equipped items, and is freed at the
// end with del_inv.
void sage_lookup_screen(const character_record& x) {
    std::string name = proper_case(x.name.view());
    disp_line("`9  The Sage conjures up an image of " + name + " and");
    disp_line("  allows you to examine it.  You learn everything you need to know.");
    hit_any_key();
    disp_line("`c`9  Character Statistics for " + name + "`%:");
    disp_line(long_rule);
    inventory_list items;
    read_inventory(x.number, items);
    // An empty slot shows as Nothing.
    auto thing = [](item_record* i) { return i ? i->name.str() : std::string("Nothing"); };
    // Each row is a left label, a value padded to 22 columns, then the right-hand column.
    auto row = [](const std::string& left, const std::string& value, const std::string& right) {
        disp_line(left + pad_right(value, 22) + right);
    };
    row("`9  Name            : `%", name, "`9Level         : `%" + int_to_str(x.level));
    row("`9  Experience      : `%", comma_number(x.experience), "`9Gold          : `%" + comma_number(x.gold));
    row("`9  Creature Fights : `%", int_to_str(x.creature_fights_left),
        "`9Bank Gold     : `%" + comma_number(x.bank_gold));
    row("`9  Player Fights   : `%", int_to_str(x.player_fights_left), "`9Charm         : `%" + int_to_str(x.charm));
    row("`9  Weapon Name     : `%", thing(weapon_equipped_ptr(items)), "`9Attack Value  : `%" + int_to_str(x.attack));
    row("`9  Armor Name      : `%", thing(armor_equipped_ptr(items)), "`9Defense Value : `%" + int_to_str(x.defense));
    row("`9  Shield Name     : `%", thing(shield_equipped_ptr(items)),
        "`9Shield Value  : `%" + int_to_str(x.shield_value));
    // Padded to 26 rather than 22: the four extra columns match the two two-character colour codes
    // inside this value.
    disp_line("`9  Hit Points      : `%" +
              pad_right(int_to_str(x.hit_points) + " `9/ `%" + int_to_str(x.max_hit_points), 26) +
              "`9Gems          : `%" + int_to_str(x.gems));
    disp_line("`9  Skill Use Points: `%" + pad_left(int_to_str(x.skill_uses_left), 2) + "`9 /`% " +
              pad_left(int_to_str(x.skill_uses_per_day), 2) + "               `9Master        : `%" +
              alias_name(x.name.view()));
    // The guild line appears only when guild_num_ptr finds x's guild; otherwise a blank line keeps
    // the screen the same height.
    if (guild_num_ptr(x.guild))
        disp_line("`9  Guild           : `%" + guild_name_of(x));
    else
        disp_line("");
    disp_line("`9  " + upcase_first(possessive_word(x.sex)) + " Skill Percentages`% :");
    disp_line("`#-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
    for (int c = 1; c <= 6; ++c) {
        std::int16_t pct = x.skill_percent[c - 1];
        // Percentages of 0 or 1 are left off the list.
        if (pct <= 1) continue;
        std::string padded = pad_right(class_name(c), 16);
        std::string value = pad_left(int_to_str(pct), 2) + "%";
        // Classes whose bit x holds are shown in the bright colour, colon included; the others are
        // shown in the dimmer one.
        if (class_bit_set(x, class_letters[c - 1]))
            disp_line("`%  " + padded + "`3: `%" + value);
        else
            disp_line("`3  " + padded + ": `%" + value);
    }
    del_inv(items);
}

void ancient_sage() {
    if (!cur_char) return;
    text_list text;
    read_menu_text(text_file_name, "traveller", text);
    std::string keys = prep_menu_text(text);
    // The long description is shown on entry unless own_status_bit2 is set; ? shows it on demand.
    if (!own_status_bit2()) dispdesc(text);
    menu_loop m;
    m.title = "`9   The Wagon of the Ancient Sage`%:";
    m.keys = keys;
    // The wagon is met wherever the player is; it ends only by the player's choice.
    m.level = std::numeric_limits<std::int16_t>::min();
    m.poll = menu_poll::none;
    m.common_keys = "VFR";
    m.default_key = [] { return 'L'; };
    // The return value keeps the loop going: true stays and false leaves. S and C report true when
    // the visit ends, hence the negation; L, H and M leave at once.
    m.on_key = [&](char k) {
        switch (k) {
        case 'L': return false;
        case '?': dispdesc(text); break;
        case 'H': history(); return false;
        case 'M': quorvath_lore(); return false;
        case 'S': return !look_up_player();
        case 'C': return !learn_class_skill();
        default: break;
        }
        return true;
    };
    run_menu_loop(m);
    // The bit is set only when it is missing, since a toggle on a later visit would clear it
    // again.
    if (!has_status_bit(*cur_char, status_met_traveller)) toggle_status_bit(*cur_char, status_met_traveller);
    deldesc(text);
    disp_line("`9  You leave the wagon of the ancient sage, and turn back to look upon");
    disp_line("  it one last time, and the wagon has disappeared.");
}
