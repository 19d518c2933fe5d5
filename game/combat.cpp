/*
 * Fights a player against a monster or another player's record: mob_to_char turns a monster into a
 * character record scaled by mob_difficulty_mult, and do_combat runs the command loop over a copy
 * of the foe, pointed to by the global opponent while it lasts. An attack round has the player
 * strike through player_attacks, player_hits and land_blow, which apply the foe's shield and call
 * defeated at zero hit points, and the foe answer through monster_attacks, which applies the
 * player's shield and hands the damage to player_death. Level fights, marked through real_name,
 * forbid running and items and end when the player's hit points reach zero. game_combat_init
 * installs these as hooks.
 */
#include "game/combat.hpp"

#include <algorithm>
#include <string>

#include "door/door.hpp"
#include "door/file_forms.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/screens.hpp"
#include "engine/rules/stats.hpp"
#include "engine/script/creature_hooks.hpp"
#include "engine/script/script.hpp"
#include "engine/script/script_hooks.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/flags.hpp"
#include "engine/text/lookups.hpp"
#include "engine/text/macros.hpp"
#include "engine/text/play_hooks.hpp"
#include "engine/text/text_file.hpp"
#include "game/combat_internal.hpp"
#include "game/hooks.hpp"
#include "game/inventory_menu.hpp"
#include "game/me.hpp"
#include "game/menu.hpp"

// Rounds v times factor and clamps it into int16. Example: 40 at 1.5 gives 60.
std::int16_t scaled(std::int16_t v, double factor) { return clamp_to<std::int16_t>(nearest(v * factor)); }

std::string name_of(const character_record& foe) { return foe.name.str(); }

// Worked in 64 bits and clamped, so a huge blow stops at the int16 minimum instead of wrapping.
void subtract_hit_points(character_record& c, std::int64_t damage) {
    c.hit_points = clamp_to<std::int16_t>(std::int64_t(c.hit_points) - damage);
}

text_list news_lines(std::initializer_list<std::string> lines) {
    text_list list;
    // Tilde phrases are expanded in every line before it is added.
    for (const std::string& l : lines) add_desc_line(expand_tilde_phrases(l), list);
    return list;
}

void news(std::initializer_list<std::string> lines) { hook_add_news(news_lines(lines)); }

// Gems come only when the draw less luck plus 1 is under 10, so more luck widens the chance; the
// count is random_n(2) + 1.
int gems_found() { return random_n(100) - me().luck + 1 < 10 ? random_n(2) + 1 : 0; }

character_record* player_record(const character_record& foe) {
    // Records from mob_to_char have number 0, so a monster gets nullptr.
    return foe.number > 0 ? char_num_ptr(foe.number) : nullptr;
}

namespace {
// Cap on a shield percentage; do_combat and hold_shield enforce it on foes, and monster_attacks
// applies it to the player's shield too.
constexpr std::int16_t max_opponent_shield = 87;

// The divisor of a level in the to-hit formulas: two thirds of the level, the level taken
// as at least 1 so that a record of level 0 cannot divide by zero.
double level_divisor(std::int16_t level) { return std::max<std::int16_t>(level, 1) * 2 / 3.0; }

// The death-loss divisor of the game's settings; an unset one counts as the default 10.
std::int64_t death_divisor() { return game_stats.death_loss_divisor < 1 ? 10 : game_stats.death_loss_divisor; }

// "the " in front of a monster's name, nothing in front of a player's.
std::string the(const character_record& foe) { return is_mob(foe) ? "the " : ""; }

// The rewards of a win and, against a player who is away, that player's loss.
void defeated(character_record& foe) {
    bool player = !is_mob(foe);
    int gems = 0;
    // settle_victim runs only for a player foe; when it fails, no win is announced and nothing is
    // paid.
    if (player && !settle_victim(foe, gems)) {
        disp_line("`9  " + proper_name_of(foe) + "`9 has slipped away.");
        hit_any_key();
        return;
    }
    disp_line("");
    disp_line("`!  You have defeated " + the(foe) + name_of(foe) + "!!");
    if (foe.experience > 0 || foe.gold > 0) {
        // A player's spoils are in hand already, paid in the step that settled it.
        if (!player) gems = gems_found();
        disp_line("");
        if (foe.experience > 0) {
            // A monster's experience was stored times death_divisor() in mob_to_char; the gain
            // shown is what death_experience_loss makes of it, and only a monster's gain is added
            // here.
            std::int32_t gain = death_experience_loss(foe.experience);
            if (!player) add_experience(me(), gain);
            std::string line = "`%  You gain `4" + comma_number(gain) + "`% experience";
            if (foe.gold > 0) {
                line += ", and find `4" + comma_number(foe.gold) + "`% gold.";
                if (!player) add_gold(me(), foe.gold);
            } else {
                line += ".";
            }
            disp_line(line);
        } else {
            disp_line("`%  You find `4" + comma_number(foe.gold) + "`% gold.");
            if (!player) add_gold(me(), foe.gold);
        }
        if (gems == 1) disp_line("`%  You find a gem!");
        if (gems == 2) disp_line("`%  You find `52`% gems!");
        if (!player) add_gems(me(), gems);
    }
    if (is_level_fight(foe)) foe.hit_points = 0;
    hit_any_key();
}

// The fight's command menu and prompt.
void show_fight_menu(const character_record& foe) {
    std::string pronoun(object_word(foe.sex));
    disp_line("");
    disp_line("`9  Your hit points : `%" + int_to_str(me().hit_points));
    disp_line("`9  " + name_of(foe) + "'s hit points : `%" + comma_number(foe.hit_points));
    disp_line("");
    disp_line("`3  (`#A`3)ttack " + pronoun + ".");
    disp_line("`3  (`#R`3)un from " + pronoun + ".");
    disp_line("`3  (`#I`3)tems");
    disp_line("`3  (`#V`3)iew your Stats.");
    // The skill line appears only while uses remain; do_combat checks U the same way.
    if (me().skill_uses_left > 0)
        disp_line("`4  (`%U`4)`@se a Class Skill. `4[`%" + int_to_str(me().skill_uses_left) + " uses`4]");
    disp_line("");
    disp_line("`9   Combat`%:");
    disp_line("`7  (A,R,V)");
    disp_line("");
    disp_text("`9  Command? [`!A`9] : `%");
}

// R: a run for it. True when the player got away.
bool try_to_run(character_record& foe) {
    if (is_level_fight(foe)) {
        disp_line("  `%\"If you wish to prove yourself `n,");
        disp_line("  you cannot run now.\"");
        return false;
    }
    randomize();
    int r = random_n(100);
    // Escape needs a draw above 5 and draw plus luck above 12: with luck 0, draws from 13 up
    // escape; with luck 10, draws from 6 up.
    if (r > 5 && r + me().luck > 12) {
        disp_line("`9  You flee, head over heals.");
        hit_any_key();
        return true;
    }
    disp_line("`9  You try to run away, but the `4" + name_of(foe) + "`9 catches you.");
    // A failed run gives the foe a free attack.
    monster_attacks(foe);
    return false;
}

void use_item_in_fight(const character_record& foe) {
    if (is_level_fight(foe)) {
        disp_line("`3  Your master sees you going for an item and tells you :");
        disp_line("`%  \"I wish to test your strength, not the strength of your equipment\"");
        return;
    }
    list_inv(cur_inventory);
    disp_line("");
    begin_combat_use_item();
}
}  // namespace

// Only level fights are ended by this test.
bool test_lost(const character_record& foe) { return is_level_fight(foe) && me().hit_points <= 0; }

bool is_level_fight(const character_record& foe) { return foe.real_name == level_fight_mark; }

std::unique_ptr<character_record> mob_to_char(const monster_record* mob) {
    if (!mob) return nullptr;
    debug_enter("Entering mob_to_char");
    auto c = std::make_unique<character_record>();
    // The name is cut to 20 characters and real_name carries mob_mark, which is_mob and
    // player_record tell apart by.
    c->name = mob->name.view().substr(0, 20);
    c->real_name = mob_mark;
    c->number = 0;
    c->class_bits = class_warrior;
    c->sex = 3;
    c->attack = mob->attack;
    c->defense = mob->defense;
    c->shield_value = mob->shield_value;
    c->weapon_name = mob->weapon.view();
    c->armour_name = mob->armour.view();
    c->luck = static_cast<std::int16_t>(random_n(10) - 5);
    c->hit_points = mob->hit_points;
    c->max_hit_points = mob->hit_points;
    c->gold = mob->gold;
    // Kept so that experience / divisor gives the creature's worth back at a win.
    c->experience = clamp_to<std::int32_t>(std::int64_t(mob->experience) * death_divisor());
    c->level = mob->level;
    if (cur_char) {
        c->location = cur_char->location;
        c->net_address = cur_char->net_address;
    }
    c->last_day = game_stats.day;
    c->death_day = clamp_to<std::int16_t>(game_stats.day - 1);
    c->creature_fights_left = 1;
    c->player_fights_left = 1;
    c->online = 1;
    // Attack, defense, shield and current hit points are scaled; max_hit_points keeps the
    // monster's listed value.
    c->attack = scaled(c->attack, mob_difficulty_mult);
    c->defense = scaled(c->defense, mob_difficulty_mult);
    c->shield_value = scaled(c->shield_value, mob_difficulty_mult);
    c->hit_points = scaled(c->hit_points, mob_difficulty_mult);
    debug_leave("Leaving mob_to_char");
    return c;
}

bool do_combat(character_record& foe) {
    if (!cur_char) return false;
    debug_enter("Entering do_combat");
    // The fight runs on a copy; opponent points to it for the loop and is restored afterwards, so
    // a fight started inside another hands back the outer opponent.
    character_record fight = foe;
    character_record* before = opponent;
    opponent = &fight;
    bool result = true;
    // Capped here once; hold_shield clamps again before every player hit.
    if (fight.shield_value > max_opponent_shield) fight.shield_value = max_opponent_shield;
    disp_line("");
    disp_line("`9  You encounter a `%" + proper_name_of(fight) + "`9.");
    randomize();
    // Surprise falls with level: at level 9 only draws below 7 surprise, and from level 27 on none
    // can.
    if (random_n(100) + 1 < 10 - me().level / 3.0) {
        disp_line("`9  The `%" + name_of(fight) + "`9 surprises you!");
        monster_attacks(fight);
    }
    bool done = test_lost(fight);
    while (!done) {
        show_fight_menu(fight);
        char k = read_key();
        // Enter or a null key count as A, the prompt's default.
        if (k == '\r' || k == 0) k = 'A';
        k = upcase_key(k);
        echo_key(k);
        switch (k) {
        case '=': hook_run_script("script.scr", ""); break;
        case 'V':
            display_stats();
            hit_any_key();
            break;
        case 'R':
            if (try_to_run(fight)) {
                result = false;
                done = true;
            }
            break;
        case 'I': use_item_in_fight(fight); break;
        case 'U':
            // use_class_skill is handed the foe and result, and its return decides whether the
            // fight ends.
            if (me().skill_uses_left > 0) done = use_class_skill(fight, result);
            break;
        case 'A': done = combat_round(fight); break;
        default: break;
        }
        // In a level fight negative hit points are raised to exactly 0.
        if (is_level_fight(fight) && fight.hit_points <= 0) fight.hit_points = 0;
        if (test_lost(fight)) done = true;
    }
    // A monster's state goes back to its owner; a player's record is never written from here.
    if (is_mob(fight)) foe = fight;
    opponent = before;
    debug_leave("Leaving do_combat");
    return result;
}

bool combat_round(character_record& foe) {
    player_attacks(foe);
    // A foe already down gets no answering blow.
    if (foe.hit_points <= 0) return true;
    monster_attacks(foe);
    return test_lost(foe);
}

void player_attacks(character_record& foe) {
    bool drunk = has_status_bit(me(), status_drunk);
    // Example: attack 50 against defense 20 at foe level 9: divisor 6, so 60 + 5 = 65; luck 9 adds
    // 3 for 68; drunk makes it 54. The floor is 10.
    std::int64_t base = 60 + nearest((me().attack - foe.defense) / level_divisor(foe.level));
    base += nearest(me().luck / 3.0);
    if (drunk) base = nearest(base * 0.8);
    base = std::max<std::int64_t>(base, 10);
    // The blow lands when the roll does not exceed base.
    std::int64_t roll = nearest(random_real() * 100) + 1;
    if (base < roll) {
        disp_line("  `%You miss " + the(foe) + name_of(foe) + " completely.");
        return;
    }
    // Damage is attack plus 1 plus a random share of a third of attack; drunk it is 90 percent,
    // and a luck roll can then double it.
    std::int64_t damage = nearest(random_real() * (me().attack / 3.0)) + 1 + me().attack;
    if (drunk) damage = nearest(damage * 0.9);
    if (random_n(100) + 1 < me().luck + 8) {
        disp_line("");
        disp_line("  `%You manage to strike " + the(foe) + name_of(foe) + " twice!");
        disp_line("");
        damage *= 2;
    }
    player_hits(foe, clamp_to<std::int32_t>(damage));
}

void player_hits(character_record& foe, std::int32_t damage) {
    hold_shield(foe);
    // Example: 80 damage against shield 25 deals 60; the clamp to 1..87 means even a shield of 0
    // takes off 1 percent.
    land_blow(foe, std::max<std::int64_t>(0, nearest(double(damage) * (100 - foe.shield_value) / 100)));
}

void hold_shield(character_record& foe) {
    foe.shield_value = std::clamp<std::int16_t>(foe.shield_value, 1, max_opponent_shield);
}

void land_blow(character_record& foe, std::int64_t dealt) {
    std::string line = "`9  You hit " + the(foe) + name_of(foe) + " for `4" + int_to_str(dealt) + "`9 points of damage";
    if (item_record* weapon = weapon_equipped_ptr(cur_inventory))
        line += " with your " + weapon->name + "`3.";
    else
        line += ".";
    disp_line(line);
    subtract_hit_points(foe, dealt);
    // defeated runs inside the blow, before combat_round looks at the hit points.
    if (foe.hit_points <= 0) defeated(foe);
}

void monster_attacks(character_record& foe) {
    bool mob = is_mob(foe);
    std::string weapon;
    if (mob) {
        // A monster's weapon name is on its record; a player's comes from the equipped item in
        // that player's stored inventory, read and released here.
        weapon = foe.weapon_name.str();
    } else {
        inventory_list items;
        read_inventory(foe.number, items);
        if (item_record* w = weapon_equipped_ptr(items)) weapon = w->name.str();
        del_inv(items);
    }
    // Monsters start from 50 and players from 60, divided by the defending player's level; the
    // result is at least 10.
    std::int64_t base = (mob ? 50 : 60) + nearest((foe.attack - me().defense) / level_divisor(me().level));
    base = std::max<std::int64_t>(base, 10);
    std::string who = mob ? "`3  The " + name_of(foe) : "`3  " + name_of(foe);
    randomize();
    std::int64_t roll = nearest(random_real() * 100) + 1;
    if (base < roll) {
        disp_line(who + " misses you completely.");
        return;
    }
    // A foe with attack 0 or less does no damage, though the hit is still reported.
    std::int64_t damage = foe.attack <= 0 ? 0 : nearest(random_real() * (foe.attack / 3.0)) + 1 + foe.attack;
    if (random_n(100) + 1 < foe.luck + 8) {
        disp_line("");
        if (mob)
            disp_line("  `%The " + name_of(foe) + " hits you with `4BRUTAL FORCE`%.");
        else
            disp_line("  `%" + name_of(foe) + " manages to strike you twice!");
        // Brutal force multiplies by (random_n(7) + 14) / 10: a draw of 3 gives 1.7, so 40 damage
        // becomes 68.
        damage = nearest(damage * (random_n(7) + 14) / 10.0);
        disp_line("");
    }
    // Drink adds 10 to the player's shield; above 87 damage is cut to 13 percent, as at 87.
    // Example: shield 80 while drunk is 90, so 68 becomes 9.
    std::int64_t shield = me().shield_value + (has_status_bit(me(), status_drunk) ? 10 : 0);
    if (shield > max_opponent_shield)
        damage = nearest(damage * 0.13);
    else
        damage = nearest(damage * (100 - shield) / 100.0);
    std::string line = who + " hits you for `4" + int_to_str(damage) + "`3 points of damage";
    if (!weapon.empty())
        line += " with " + std::string(possessive_word(foe.sex)) + " " + weapon + "`3.";
    else
        line += ".";
    disp_line(line);
    // The bow can break on any landed blow, more often with less luck: with luck 0, draws 1 to 15
    // break it.
    if (has_status_bit(me(), status_has_bow) && random_n(100) + 1 + nearest(me().luck / 2.0) < 16) {
        disp_line("`9  Your opponent manages to `4BREAK`9 your bow!");
        me().status_bits &= ~status_has_bow;
    }
    // Hit points are not reduced here; the damage after shield and the foe both go to
    // player_death.
    player_death(clamp_to<std::int32_t>(damage), foe);
}

namespace {
// Adapts the hook's reference argument to mob_to_char's pointer argument.
std::unique_ptr<character_record> hook_mob(const monster_record& mob) { return mob_to_char(&mob); }
}  // namespace

// Installs monster conversion and the combat loop into the engine's hooks, and thug_fight into the
// game's.
void game_combat_init() {
    set_mob_to_char_hook(hook_mob);
    set_do_combat_hook(do_combat);
    game_hooks.thug_fight = thug_fight;
}
