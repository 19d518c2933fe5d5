/*
 * Brings older game data up to date at start-up, each stage done under the hold and checked again
 * there, so a node that finds the work already done leaves at once. update_item_data runs the item
 * stage first, then the 1.05 and the 1.07 character patches in that order. The item stage records
 * that it is done in a flag of "mainflag.dat"; the patches record theirs in the statistics'
 * data_version. A character patch writes the patched list to "players.up", notes its version in
 * "patch.day", renames the staged file over "players.dat", and then lets finish_character_patch
 * write the version and erase the note. The convert_*_slot functions work on cur_char and
 * cur_inventory, which convert_slots points at each character in turn.
 */
#include "engine/rules/upgrade.hpp"

#include "door/file_forms.hpp"
#include "engine/rules/equipment.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/stock_items.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/file_access.hpp"
#include "engine/store/hold.hpp"
#include "engine/store/item_registry.hpp"
#include "engine/store/record_file.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/flags.hpp"

namespace {
// Compared with the flag's value without regard to case, so a flag written as "1.10" in any case
// counts as loaded.
constexpr const char* items_version = "1.10";
constexpr const char* items_version_flag = "ITEMS_LOADED_TO_VER";
constexpr const char* box_rule = "FORCE:+------------------------------------------------------";
// Records of the older registry form; registry_is_older_form weighs the file's size against this
// and against today's record size.
constexpr std::size_t old_registry_record_size = 46;

bool items_loaded() {
    return upcase_str(return_flag(items_version_flag, main_flag_file_name, flags_section_name)) ==
           upcase_str(items_version);
}

// The flag is read once without the hold, so a node that finds it set never waits, and read again
// under the hold, because another node may have finished the load while this one waited.
void update_items() {
    if (items_loaded()) return;
    place_hold();
    if (items_loaded()) {
        remove_hold();
        return;
    }
    disp_line("`4  UPDATING ITEMS TO VERSION `%: 1.10");
    debug_log(box_rule);
    debug_log("FORCE:|Updating Items to Version 1.10");
    std::string image;
    // Only a registry that reads whole and has the older form is erased. A missing or unreadable
    // one is left as it is, and load_stock_items runs either way.
    if (read_whole_file(registry_file_name, image) == file_status::ok && registry_is_older_form(image)) {
        disp_line("`4  Deleting Incompatible Item Registry.");
        debug_log("FORCE:|Item Registry from 1.07b1 found and deleted");
        erase_file(registry_file_name);
    }
    std::int16_t n = load_stock_items();
    debug_log(box_rule);
    // The flag is written only after the load has completed. A kill before this line leaves it
    // unset, and the whole item stage runs again at the next start.
    add_flag(items_version_flag, items_version, flag_class_never, main_flag_file_name, flags_section_name);
    remove_hold();
    disp_line("`4  UPDATING ITEMS TO VERSION `%: 1.10 SUCCESSFUL");
    disp_line("`4  NUMBER OF ITEMS ADDED OR CHANGED  `%: " + int_to_str(n));
    disp_line("`4  REFER TO `%DEBUG.TXT`4 FOR DETAILS.");
    hit_any_key();
}

// A patch lands as one step: the patched characters are staged, the version they bring is
// noted, the staged file is put in place, and only then is the version written.
constexpr const char* staged_patch = "players.up";
// Its first line is the version the staged patch brings; finish_character_patch reads it and only
// writes that version once the staged file is gone.
constexpr const char* patch_note = "patch.day";

// A patch of the character file: under the hold, with the statistics read again, it runs
// only while the data is still older than version; the key wait follows the release.
template <typename Patch>
void patch_characters(std::int16_t version, const char* name, Patch patch) {
    // Same two-read pattern as update_items: game_stats may be stale before the hold, so the
    // statistics are read again under it before deciding.
    if (game_stats.data_version >= version) return;
    place_hold();
    read_stat_file(game_stats);
    if (game_stats.data_version >= version) {
        remove_hold();
        return;
    }
    disp_line(std::string("`4  PATCHING UP TO VERSION `%: ") + name);
    debug_log(box_rule);
    debug_log(std::string("FORCE:|Patching to Version ") + name);
    // The character list is dropped and read again under the hold, so the patch works on
    // "players.dat" as it stands now and not on a copy read before another node changed it.
    del_char_list();
    chars_loaded = false;
    read_char_file();
    chars_loaded = false;
    char_list_changing();
    int changes = patch();
    debug_log(box_rule);
    // The order of the next three writes makes the patch one step: stage the list, note the
    // version, then rename. A kill after the note but before the rename leaves the staged file,
    // and finish_character_patch erases it so the patch runs again.
    write_record_file<character_record>(staged_patch, char_list);
    rewrite_file(patch_note, int_to_str(version) + "\n");
    replace_file(staged_patch, players_file_name);
    // Run here directly rather than left for the next hold: this writes the version into the
    // statistics file and erases the note. Reading game_stats afterwards gives this node the new
    // data_version.
    finish_character_patch();
    read_stat_file(game_stats);
    // Dropped again so that the later load reads the patched file rather than this working copy.
    del_char_list();
    // The hold is released before the result lines and the key wait, so other nodes are not held
    // while the caller reads.
    remove_hold();
    disp_line(std::string("`4  PATCHING UP TO VERSION ") + name + "`%: SUCCESSFUL");
    disp_line("`4  NUMBER OF CHANGES MADE `%: " + int_to_str(changes));
    disp_line("`4  REFER TO `%DEBUG.TXT`4 FOR DETAILS.");
    hit_any_key();
    disp_line("");
}

// Before 1.05 the Paladin and Ranger bits (and their mastered bits) stood the other way round.
int swap_class_bits() {
    // Counts one change per swap, so a character with both pairs of bits swapped counts twice.
    int changes = 0;
    for (character_record& c : char_list) {
        auto changing = [&](const char* what) {
            debug_log("FORCE:|  Changing " + pad_right(c.name.view(), 20) + what);
            ++changes;
        };
        std::int32_t bits = c.class_bits;
        // Only one of the two bits of each pair is moved. When both are set, the first test wins:
        // for example, bits holding both the Paladin and the Ranger values lose the Paladin value
        // and keep the Ranger value, which ends up set once.
        if (bits & class_paladin) {
            bits = bits - class_paladin + class_ranger;
            changing(": -32 and +16");
        } else if (bits & class_ranger) {
            bits = bits - class_ranger + class_paladin;
            changing(": -16 and +32");
        }
        // The second pair is exchanged with an exclusive or: one bit set becomes the other bit
        // set.
        if (bits & 2048) {
            bits ^= 2048 | 1024;
            changing(": -2048 and +1024");
        } else if (bits & 1024) {
            bits ^= 1024 | 2048;
            changing(": -1024 and +2048");
        }
        // Narrowed to the record's 16-bit field after the work on a 32-bit copy.
        c.class_bits = static_cast<std::int16_t>(bits);
        debug_log("FORCE:|  " + pad_right(c.name.view(), 18) + " Class now : " + int_to_str(c.class_bits));
    }
    return changes;
}

// Before 1.07 a character's weapon, armour and shield were three fixed slots of its record.
int convert_slots() {
    // Every character counts as one change and gets an inventory file written, even one whose
    // three slots were empty.
    int changes = 0;
    for (character_record& c : char_list) {
        // cur_char is pointed at each character because the convert_*_slot functions read the
        // slots from cur_char. It is cleared at the end so that nothing later takes the last
        // patched character for the playing one.
        cur_char = &c;
        // Cleared before and after each character, so items never carry over from one character's
        // file to the next.
        cur_inventory.clear();
        convert_weapon_slot();
        convert_armor_slot();
        convert_shield_slot();
        write_inventory(c.number, cur_inventory);
        ++changes;
        debug_log("FORCE:|  Writing Inventory :" + pad_right(c.name.view(), 20));
        cur_inventory.clear();
        // The slots are emptied once their items are in the inventory file, so the staged record
        // no longer holds them twice.
        c.weapon_power = c.armour_power = c.shield_power = 0;
        c.weapon_name = c.armour_name = c.shield_name = "";
    }
    cur_char = nullptr;
    return changes;
}

void convert_slot(std::int16_t power, const fstr<20>& name, const char* file, std::int16_t position,
                  item_record* (*equipped)(inventory_list&)) {
    // A slot of power 0 or less, or a position that already has an equipped item, adds nothing.
    // This keeps a second run over the same character from adding the item again.
    if (power <= 0 || equipped(cur_inventory)) return;
    equipment_table table;
    read_weapon_file(table, file);
    // equipment_tier counts tiers from 1, so a tier of 1 prices the item from the table's first
    // entry.
    std::int32_t price = table[static_cast<std::size_t>(equipment_tier(table, power) - 1)].price;
    add_to_inv(cur_inventory, plain_equipment(name.view(), position, power, price));
}
}  // namespace

void convert_weapon_slot() {
    if (cur_char)
        convert_slot(cur_char->weapon_power, cur_char->weapon_name, weapons_file_name, pos_weapon, weapon_equipped_ptr);
}
void convert_armor_slot() {
    if (cur_char)
        convert_slot(cur_char->armour_power, cur_char->armour_name, armors_file_name, pos_armor, armor_equipped_ptr);
}
void convert_shield_slot() {
    if (cur_char)
        convert_slot(cur_char->shield_power, cur_char->shield_name, shields_file_name, pos_shield, shield_equipped_ptr);
}

bool registry_is_older_form(std::string_view image) {
    if (image.size() % old_registry_record_size != 0) return false;
    // A size that is a multiple of 46 bytes but not of 116 can only be the older form. Sizes that
    // are multiples of both (2668 bytes, 23 records of 116 bytes or 58 of 46) need the first
    // record to decide.
    if (image.size() % registry_record::record_size != 0) return true;
    // An empty file fits both sizes and is not taken for the older form, so nothing is erased.
    if (image.empty()) return false;
    // Today's record: string lengths within their fields, a registry number, and the item
    // image naming the same item as the record.
    auto len = [&](std::size_t off) { return static_cast<unsigned char>(image[off]); };
    constexpr std::size_t item_at = 46, item_script_id_at = item_at + 45;
    // Each length byte must fit its 20-character field. A larger one means the bytes were not
    // written as today's record.
    if (len(0) > 20 || len(21) > 20 || len(item_at) > 20 || len(item_script_id_at) > 20) return true;
    registry_record first;
    decode_record(image.substr(0, registry_record::record_size), first);
    // A registry number below 1, or an embedded item naming another item or another script, marks
    // the first record as not being today's.
    return first.number < 1 || first.item.name.view() != first.name.view() ||
           first.item.script_id.view() != first.script_id.view();
}

void finish_character_patch() {
    std::string note;
    // No note means no version was promised, so any staged file comes from a patch cut off before
    // the note and is simply erased.
    if (read_whole_file(patch_note, note) != file_status::ok) {
        // Staged, never noted: the patch had not begun to land, and runs again from the start.
        if (file_exists(staged_patch)) erase_file(staged_patch);
        return;
    }
    hold_guard hold;
    // Only the note's first line is parsed. An unreadable version skips the statistics write but
    // still erases the note and any staged file.
    std::optional<std::int64_t> version = parse_whole(note.substr(0, note.find('\n')));
    std::vector<stat_record> stats;
    // The staged file still being present means the rename never happened: "players.dat" holds the
    // old characters, and no version is written.
    if (file_exists(staged_patch)) {
        // Never put in place: the characters are as they were, and the patch runs again.
        erase_file(staged_patch);
    } else if (version && read_record_file(stat_file_name, stats) == file_status::ok && !stats.empty() &&
               stats.front().data_version < *version) {
        // The version only ever rises. A statistics file already at or past it is left untouched.
        stats.front().data_version = clamp_to<std::int16_t>(*version);
        rewrite_file(stat_file_name, encode_record(stats.front()));
    }
    // Erased last: a kill before this line leaves the note, and the next run repeats the version
    // write, which changes nothing the second time.
    erase_file(patch_note);
}

// The item stage comes before the patches, and the 1.05 patch before the 1.07 one. Each patch is
// skipped once data_version has reached it.
void update_item_data() {
    update_items();
    patch_characters(105, "1.05", swap_class_bits);
    patch_characters(107, "1.07", convert_slots);
}
