/*
 * Shows the player's inventory and runs the inventory menu. do_inv stamps 'i' as the first
 * character of the location and writes the character file, then loops on polled keys: Enter or ?
 * redraws the numbered table and menu text, and every other key only brings the prompt back.
 * Remove, equip, identify and drop all go through ask_item, which turns a typed number into an
 * item of cur_inventory. Leaving is refused while the inventory holds more than
 * max_inventory_items.
 */
#include "game/inventory_menu.hpp"

#include <string>

#include "door/door.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/screens.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/lookups.hpp"
#include "engine/text/play_hooks.hpp"
#include "engine/text/text_file.hpp"

namespace {
constexpr const char* list_heading = "`%   #   Item Name              Value  Location  Eqpd";
constexpr const char* list_rule = "`9  -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
constexpr const char* menu_rule = "`#-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// With no character the level is 0, so any item that requires a level above 0 shows in red.
std::int16_t own_level() { return cur_char ? cur_char->level : 0; }

// The tail of a table line: the wear position and the equipped mark.
std::string position_tail(const item_record& item) {
    // The position name is padded to 12 columns and followed by * when equipped or a space, so
    // every line ends at the same width.
    return "  " + pad_right(position_name(item.position), 12) + (item.equipped ? "*" : " ");
}

std::string truth(bool b) { return b ? "TRUE" : "FALSE"; }

// Only ASCII lower-case letters change; every other key, Enter included, passes through as it is.
char upcase_key(char k) { return (k >= 'a' && k <= 'z') ? static_cast<char>(k - 'a' + 'A') : k; }

// Asks for an item number: the item, or null after the answer's message (0 shows nothing_text).
item_record* ask_item(const std::string& prompt, const std::string& nothing_text) {
    disp_text(prompt);
    int n = read_int();
    if (n == 0) {
        disp_line(nothing_text);
        return nullptr;
    }
    // Any nonzero number the lookup cannot match gives null and the message below.
    item_record* item = inv_item_num_ptr(cur_inventory, n);
    if (!item) disp_line("`4  You do not seem to have that item");
    return item;
}

void menu_remove() {
    item_record* item = ask_item("`9  Remove which Item #? : ", "`%  Nothing Removed");
    if (!item) return;
    // Only an equipped item can be removed.
    if (!item->equipped)
        disp_line("`4  You cannot remove an item that you are not wearing");
    else
        unequip_item(item);
}

void menu_equip() {
    item_record* item = ask_item("`9  Equip which Item #? : ", "`%  Nothing Equipped");
    if (!item) return;
    if (item->equipped)
        disp_line("`4  You are already wearing that item.");
    else if (list_equipped_at_pos_ptr(cur_inventory, item->position))
        disp_line("`3  You are wearing something at that position already");
    else
        equip_item(item);
}

void menu_identify() {
    item_record* item = ask_item("`9  Identify which Item #? : ", "`%  Nothing Identified");
    if (!item) return;
    // An item needs both a script and an identify event; otherwise nothing is identified.
    if (item->script_id.empty() || !has_event(*item, event_identify)) {
        disp_line("`3  There is nothing special about that item");
        return;
    }
    // identify_item may leave the item unidentified, and then the event does not run; once
    // identified, each later identify runs the event again.
    if (!item->identified) identify_item(item);
    if (item->identified) run_item_event(*item, event_identify);
}

void menu_drop() {
    item_record* item = ask_item("`9  Drop which Item #? : ", "`%  Nothing Dropped");
    if (!item) return;
    if (item->equipped) {
        disp_line("`4  You must remove the item first.");
        return;
    }
    disp_line("`4  You are about to drop the " + item->name);
    disp_text("`9  Are you sure? (`3Y`9/`3N`9) [`%N`9] : `%");
    // Any key but Y or y counts as no, and the answer is echoed as a word.
    char k = upcase_key(read_key());
    write_line(k == 'Y' ? "Yes" : "No");
    if (k != 'Y') {
        disp_line("`%  Nothing Dropped");
        return;
    }
    disp_line("`3  You drop the " + item->name);
    // What DROP does to the record lands with the item's leaving, as one step.
    drop_item(item, true);
    save_own_step("DROP");
}
}  // namespace

void disp_inv() {
    disp_line("`3  You are Carrying:");
    if (cur_inventory.empty()) {
        disp_line("`!   Nothing!");
        return;
    }
    // Names are shown as stored, colour codes and all, unlike the table, which strips them.
    for (const item_record& i : cur_inventory) disp_line("`!    " + i.name);
}

void list_inv(const inventory_list& items) {
    disp_line(list_heading);
    disp_line(list_rule);
    int n = 0;
    for (const item_record& i : items) {
        // The checks run in order, so too high a required level wins: an equipped item needing
        // level 10, held at level 5, shows in `4, not `%.
        const char* colour = own_level() < i.required_level ? "`4" : i.equipped ? "`%" : !i.identified ? "`6" : "`!";
        std::string value =
            i.max_power == 0 ? std::string(9, ' ') : pad_left(int_to_str(i.power) + "/" + int_to_str(i.max_power), 9);
        disp_line(colour + ("  " + pad_left(int_to_str(++n), 2)) + "  " + pad_right(strip_codes(i.name.view()), 20) +
                  value + position_tail(i));
    }
}

void list_unequipped_inv(const inventory_list& items) {
    disp_line(list_heading);
    disp_line(list_rule);
    int n = 0;
    // Numbers count only unequipped entries, so they differ from list_inv's whenever an earlier
    // item is worn.
    for (const item_record& i : items) {
        if (i.equipped) continue;
        // Only the level test colours these lines; equipped items never appear.
        const char* colour = i.required_level > own_level() ? "`4" : "`!";
        disp_line(colour + ("  " + pad_left(int_to_str(++n), 2)) + "  " + pad_right(strip_codes(i.name.view()), 20) +
                  pad_left(int_to_str(i.power), 6) + position_tail(i));
    }
}

void display_all_item(const item_record& item) {
    disp_line("Name       " + item.name);
    disp_line("ScriptID   " + item.script_id);
    disp_line("Attack     " + int_to_str(item.power));
    disp_line("MaxAttack  " + int_to_str(item.max_power));
    disp_line("Cost       " + int_to_str(item.cost));
    disp_line("Charges    " + int_to_str(item.charges));
    disp_line("WearFlags  " + int_to_str(item.position));
    disp_line("Req. Level " + int_to_str(item.required_level));
    disp_line("Flags      " + int_to_str(item.flags));
    disp_line("Identified " + truth(item.identified));
    write_line("REALEQUIP  " + truth(item.equipped));
    disp_line("Equipped   " + truth(item.equipped));
    disp_line("ScriptUsed " + int_to_str(item.script_events));
}

void do_inv() {
    debug_enter("Entering do_inv");
    text_list menu;
    std::string keys;
    read_text_section(text_file_name, "item_menu", menu, keys);
    if (cur_char) {
        std::string location = cur_char->location.str();
        // An empty location becomes "i" so index 0 exists; otherwise only the first character
        // changes, so "t3" becomes "i3".
        if (location.empty()) location = "i";
        location[0] = 'i';
        cur_char->location = location;
        write_char_file(true);
    }
    // A redraw always shows the prompt too.
    bool redraw = true, prompt = true;
    std::int32_t polls = 0;
    for (;;) {
        if (redraw) {
            disp_line("`c                          `%Inventory Menu");
            disp_line(menu_rule);
            list_inv(cur_inventory);
            disp_line("");
            dispdesc(menu);
            redraw = false;
            prompt = true;
        }
        if (prompt) {
            disp_line("");
            disp_text("   `2Inventory Commands : ");
            disp_key_list(keys);
            disp_line("");
            disp_text("`9  Command? [`!?`9] : `%");
            prompt = false;
        }
        char k = menu_poll_key(polls);
        // Zero means no key came this poll; the prompt is shown again before the next poll.
        if (k == 0) {
            prompt = true;
            continue;
        }
        // Enter acts as ?, which redraws the whole screen.
        if (k == '\r') k = '?';
        k = upcase_key(k);
        write_line(std::string(1, k));
        prompt = true;
        switch (k) {
        case 'L':
            // Leaving is allowed only at or below the limit, so an over-full inventory keeps the
            // player here until something is dropped.
            if (list_length(cur_inventory) <= max_inventory_items) {
                deldesc(menu);
                debug_leave("Leaving do_inv");
                return;
            }
            disp_line("`4  You must discard something to continue.");
            break;
        // Commands redraw nothing; only the prompt follows them, so the table can show an old
        // state until ? is pressed.
        case 'R': menu_remove(); break;
        case 'E': menu_equip(); break;
        case 'U': begin_use_item(); break;
        case 'I': menu_identify(); break;
        case 'D': menu_drop(); break;
        case 'V': display_stats(); break;
        case '?': redraw = true; break;
        default: break;
        }
    }
}
