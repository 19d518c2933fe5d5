/*
 * Keeps inventories as lists of item records, above all cur_inventory, the playing character's,
 * which is read from and written to per-character files. It finds items by their number from the
 * list front, and equips, uses, identifies and drops them. Item scripts run through
 * hook_run_script and may remove items partway through an operation, so each operation that keeps
 * an item pointer across a script run holds an item_watch; erase_item and del_inv clear that watch
 * when the item goes. Changes to the playing character are saved as one step through save_own_step
 * or pay_from_purse, so the record and the inventory move together.
 */
#include "engine/rules/items.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "door/door.hpp"
#include "engine/rules/stats.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/debug_log.hpp"
#include "engine/store/hold.hpp"
#include "engine/store/item_registry.hpp"
#include "engine/store/record_file.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/exit.hpp"
#include "engine/text/item_hooks.hpp"
#include "engine/text/play_hooks.hpp"

// Item numbers shown to the player count from 1 at the front of this list, where new items are
// added.
inventory_list cur_inventory;

namespace {
// Indexed by position minus 1, for positions 1..10.
const char* const position_names[10] = {"Head", "Neck",   "Armor",  "Hands",    "Ring",
                                        "Feet", "Weapon", "Shield", "Treasure", "Other"};
// The name at index k belongs to the event bit 1<<k; for example, bit 4 (1<<2) is "REMOVE".
const char* const event_names[11] = {"WEAR",      "USE",      "REMOVE",  "ONATTACK", "ONDAMAGE", "ONDEATH",
                                     "USECOMBAT", "IDENTIFY", "LASTUSE", "DROP",     "FLAGS"};

// Saturates instead of wrapping: 40000 gives 32767, and -40000 gives -32768.
std::int16_t to_i16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// An item an operation holds on to while a script runs. A script may drop the item or free
// its list; every removal clears the watches on the removed items, so the operation sees
// that the item is gone instead of touching freed memory.
class item_watch {
public:
    // A watch joins the shared list when it is built and leaves it when it is destroyed, so it
    // lives exactly as long as its scope. Copies are forbidden because the list holds the watch's
    // address.
    explicit item_watch(item_record* item) : item(item) { watches().push_back(this); }
    ~item_watch() { std::erase(watches(), this); }
    item_watch(const item_watch&) = delete;
    item_watch& operator=(const item_watch&) = delete;

    item_record* item;

    static std::vector<item_watch*>& watches() {
        static std::vector<item_watch*> all;
        return all;
    }
    // Several watches can point at the same item when operations nest, and all of them are
    // cleared.
    static void forget(const item_record* gone) {
        for (item_watch* w : watches())
            if (w->item == gone) w->item = nullptr;
    }
};

// When no watch is live, this returns early and skips the walk over every item.
void forget_all(const inventory_list& items) {
    if (item_watch::watches().empty()) return;
    for (const item_record& i : items) item_watch::forget(&i);
}

// Unlinks and frees the item when it is a node of the list.
void erase_item(inventory_list& items, const item_record* item) {
    // Matches by address, so an item that is not a node of this list, such as one already removed,
    // leaves the list unchanged.
    for (auto it = items.begin(); it != items.end(); ++it)
        if (&*it == item) {
            item_watch::forget(item);
            items.erase(it);
            return;
        }
}

// Returns false when no character is playing.
bool below_level(const item_record& item) { return cur_char && cur_char->level < item.required_level; }

// Adds the item's power (sign +1) or takes it back (-1) for the three equipment positions.
void apply_power(const item_record& item, int sign) {
    if (!cur_char) return;
    // The product is widened to 64 bits before it is handed on; sign -1 takes the same amount back
    // that +1 added.
    std::int64_t amount = std::int64_t(sign) * item.power;
    switch (item.position) {
    case pos_weapon: add_attack_value(*cur_char, amount); break;
    case pos_armor: add_defense_value(*cur_char, amount); break;
    case pos_shield: add_shield_value(*cur_char, amount); break;
    default: break;
    }
}

// Drops an item of the list, running DROP first when asked; no file is written.
void drop_from(inventory_list& items, item_record* item, bool run_drop) {
    // The DROP script may drop this item itself; in that case the watch is cleared and the erase
    // is skipped.
    item_watch watch(item);
    if (run_drop && has_event(*item, event_drop)) run_item_event(*item, event_drop);
    if (watch.item) erase_item(items, watch.item);
}

// Checks run in order: level, then whether the item handles the event, then charges. Zero or
// negative charges give the out-of-power message.
void use_with(item_record* item, std::int32_t event, const std::string& refusal) {
    if (!item) return;
    if (below_level(*item)) {
        disp_line("`4  You need more experience to use this item.");
    } else if (!has_event(*item, event)) {
        disp_line(refusal);
    } else if (item->charges > 0) {
        // The charge spent and what the section did to the record land as one step.
        item_watch watch(item);
        run_item_event(*item, event);
        if (watch.item) remove_charge(watch.item);
        save_own_step("USE");
    } else {
        disp_line("`4  The " + item->name + "`4 seems to be out of power.");
    }
}

// Entering 0 cancels; a number beyond the list is refused.
void ask_and_use(bool combat) {
    disp_text("`9  Use which Item #? : ");
    int n = read_int();
    if (n == 0) {
        disp_line("`%  Nothing Used");
        return;
    }
    item_record* item = inv_item_num_ptr(cur_inventory, n);
    if (!item) {
        disp_line("`4  You do not seem to have that item");
        return;
    }
    if (combat)
        combatuse_item(item);
    else
        use_item(item);
}

// The equipped item of a slot in a list.
item_record* first_equipped(inventory_list& items, std::int16_t position) {
    // Returns the first match from the front, unlike list_equipped_at_pos_ptr, which returns the
    // last.
    for (item_record& i : items)
        if (i.equipped && i.position == position) return &i;
    return nullptr;
}

// Capped at max_power: power 50, max 60, plus 20 gives 60. A negative amount lowers the power,
// limited only by the int16 range.
std::int16_t raised_power(const item_record& item, std::int32_t amount) {
    return to_i16(std::min<std::int64_t>(std::int64_t(item.power) + amount, item.max_power));
}
// The caps passed in below are 1200 for weapons and armour and 60 for shields.
std::int16_t raised_max(const item_record& item, std::int32_t amount, std::int16_t cap) {
    return to_i16(std::min<std::int64_t>(std::int64_t(item.max_power) + amount, cap));
}

// The one way the charge adjusters reach an equipped item: the playing character's is changed
// in cur_inventory in place (pointers to it stay valid), saved by its caller together with the
// record (a change of both is one step); another player's in that player's inventory file. A
// record that is no player (a creature, number 0) carries none.
void change_equipped(const character_record& who, std::int16_t position, void (*change)(item_record&, std::int32_t),
                     std::int32_t amount) {
    // Record numbers below 1, and creatures, are left alone.
    if (who.number < 1 || hook_is_mob(who)) return;
    // The playing character's item is changed only in memory here; the caller saves it.
    if (cur_char && who.number == cur_char->number) {
        if (item_record* i = first_equipped(cur_inventory, position)) change(*i, amount);
        return;
    }
    // For another player, the file is read, changed and written back, but only when that player
    // has an item equipped in the slot.
    inventory_list theirs;
    read_inventory(who.number, theirs);
    if (item_record* i = first_equipped(theirs, position)) {
        change(*i, amount);
        write_inventory(who.number, theirs);
    }
}

void raise_power(item_record& i, std::int32_t a) { i.power = raised_power(i, a); }
void raise_weapon_max(item_record& i, std::int32_t a) { i.max_power = raised_max(i, a, 1200); }
void raise_armour_max(item_record& i, std::int32_t a) { i.max_power = raised_max(i, a, 1200); }
void raise_shield_max(item_record& i, std::int32_t a) { i.max_power = raised_max(i, a, 60); }
}  // namespace

std::string_view position_name(int position) {
    return (position >= 1 && position <= 10) ? position_names[position - 1] : "";
}

// Only a single exact bit has a name; a mask with two bits set gives "".
std::string_view event_name(std::int32_t event_bit) {
    for (int k = 0; k < 11; ++k)
        if (event_bit == (std::int32_t(1) << k)) return event_names[k];
    return "";
}

bool has_event(const item_record& item, std::int32_t event_bit) { return (item.script_events & event_bit) != 0; }

// ---- Files ----

void read_inventory(std::int16_t number, inventory_list& items) {
    debug_enter("Entering read_inventory");
    // Clearing through del_inv also clears any watches held on the old items.
    del_inv(items);
    std::vector<item_record> recs;
    file_status st = read_record_file<item_record>(inventory_file_name(number), recs);
    if (st == file_status::corrupt) {
        disp_line("`9Inventory `4CORRUPTED `9Please inform SysOp");
        end_prog(exit_char_corrupt);
    }
    // Each record goes to the front of the list, so the last record read becomes item 1.
    for (const item_record& r : recs) add_to_inv_NW(items, r);
    // Noted only when the list read is cur_inventory for the playing character's own number.
    if (cur_char && number == cur_char->number && &items == &cur_inventory) note_own_inventory(items);
    debug_leave("Leaving read_inventory");
}

void write_own_inventory() {
    if (cur_char) write_inventory(cur_char->number, cur_inventory);
}

// When the inventory has unwritten changes, the record and the inventory are saved together as an
// "EXIT" step; otherwise only the character file is written.
void save_own_at_exit() {
    if (!cur_char) return;
    if (own_inventory_unwritten(cur_inventory))
        save_own_step("EXIT");
    else
        write_char_file(true);
}

void del_inv(inventory_list& items) {
    // Watches are cleared before the nodes are freed, so none is left pointing at freed memory.
    forget_all(items);
    items.clear();
}

// ---- List operations ----

item_record* add_to_inv_NW(inventory_list& items, const item_record& item) {
    // Adds the item at the front with no check of the carry limit; add_to_inv adds that check.
    items.push_front(item);
    return &items.front();
}

// Power equals its maximum, and the item is identified, equipped and usable from level 1.
item_record plain_equipment(std::string_view name, std::int16_t position, std::int16_t power, std::int32_t cost) {
    item_record item;
    item.name = name;
    item.power = item.max_power = power;
    item.cost = cost;
    item.position = position;
    item.required_level = 1;
    item.identified = 1;
    item.equipped = 1;
    return item;
}

item_record* add_to_inv(inventory_list& items, const item_record& item) {
    return carry_or_drop(add_to_inv_NW(items, item));
}

// Counts cur_inventory, whatever list the item was added to. Above max_inventory_items the player
// must manage the inventory through hook_do_inv, and null comes back if the new item was dropped
// there.
item_record* carry_or_drop(item_record* added) {
    if (list_length(cur_inventory) > max_inventory_items) {
        item_watch watch(added);
        disp_line("`3  You are now carrying too many items, you may not continue until you");
        disp_line("`3  drop one or more");
        hit_any_key();
        hook_do_inv();
        added = watch.item;
    }
    return added;
}

// At exactly max_inventory_items the list counts as full.
bool can_get_new_item(const inventory_list& items) { return list_length(items) < max_inventory_items; }

// Gives the item's number in cur_inventory from 1, or -1 when the item is not in it.
int item_num_from_ptr(const item_record* item) {
    int n = 1;
    for (const item_record& i : cur_inventory) {
        if (&i == item) return n;
        ++n;
    }
    return -1;
}

// Counts n down at each node: n=3 gives the third item; n below 1, or past the end, gives null.
item_record* inv_item_num_ptr(inventory_list& items, int n) {
    if (n < 1) return nullptr;
    for (item_record& i : items)
        if (--n == 0) return &i;
    return nullptr;
}

// Counts only unequipped items, so number 2 here means the second unequipped item.
item_record* inv_unequipped_num_ptr(inventory_list& items, int n) {
    if (n < 1) return nullptr;
    for (item_record& i : items)
        if (!i.equipped && --n == 0) return &i;
    return nullptr;
}

item_record* weapon_equipped_ptr(inventory_list& items) { return first_equipped(items, pos_weapon); }
item_record* armor_equipped_ptr(inventory_list& items) { return first_equipped(items, pos_armor); }
item_record* shield_equipped_ptr(inventory_list& items) { return first_equipped(items, pos_shield); }

item_record* list_equipped_at_pos_ptr(inventory_list& items, int position) {
    item_record* found = nullptr;
    for (item_record& i : items)
        if (i.equipped && i.position == position) found = &i;
    return found;
}

// The file written is always the playing character's cur_inventory, whichever list was passed in.
void drop_item_num(inventory_list& items, int n, bool run_drop) {
    debug_enter("Entering drop_item_num");
    if (item_record* item = inv_item_num_ptr(items, n)) {
        drop_from(items, item, run_drop);
        write_own_inventory();
    }
    debug_leave("Leaving drop_item_num");
}

// Turns the unequipped-only number into the full list position. For example, in [equipped A, B,
// C], unequipped number 2 is C at position 3. The item is then dropped without its DROP event.
void drop_unequipped_item_num(inventory_list& items, int n) {
    item_record* item = inv_unequipped_num_ptr(items, n);
    if (!item) return;
    int pos = 1;
    for (const item_record& i : items) {
        if (&i == item) break;
        ++pos;
    }
    drop_item_num(items, pos, false);
}

void drop_item(item_record* item, bool run_drop) {
    // Only items of cur_inventory are dropped, and no file is written here.
    if (item && item_num_from_ptr(item) > 0) drop_from(cur_inventory, item, run_drop);
}

// ---- What items do ----

void run_item_event(const item_record& item, std::int32_t event_bit) {
    // The item's script number chooses the file, and the event's name chooses the section to run.
    std::string file = item_script_file(get_item_script_num(item));
    hook_run_script(file, event_name(event_bit));
}

// The level is checked first. Then the item is marked worn, its power is added, and WEAR or the
// default message follows; all of it is saved as one "EQUIP" step.
void equip_item(item_record* item) {
    if (!item || !cur_char) return;
    if (below_level(*item)) {
        disp_line("`4  You need more experience to use this item.");
        return;
    }
    // The power and what WEAR does reach the record in the step that marks the item worn.
    item->equipped = 1;
    apply_power(*item, +1);
    if (has_event(*item, event_wear))
        run_item_event(*item, event_wear);
    else
        disp_line("`3  You equip the " + item->name);
    save_own_step("EQUIP");
}

// Removing an item has no level check; its power is taken back before REMOVE runs.
void unequip_item(item_record* item) {
    if (!item || !cur_char) return;
    item->equipped = 0;
    apply_power(*item, -1);
    if (has_event(*item, event_remove))
        run_item_event(*item, event_remove);
    else
        disp_line("`3  You remove the " + item->name);
    save_own_step("REMOVE");
}

void use_item(item_record* item) {
    if (item) use_with(item, event_use, "`3  You cannot use the " + item->name);
}

void combatuse_item(item_record* item) {
    if (item) use_with(item, event_usecombat, "`3  You cannot use the " + item->name + "`3 in combat.");
}

// One charge is spent, saturating at the int16 range. When the last charge is gone, LASTUSE runs,
// and an item whose flags equal 1 is then dropped without its DROP event.
void remove_charge(item_record* item) {
    if (!item) return;
    item->charges = to_i16(std::int64_t(item->charges) - 1);
    if (item->charges >= 1) return;
    item_watch watch(item);
    if (has_event(*item, event_lastuse)) run_item_event(*item, event_lastuse);
    if (watch.item && watch.item->flags == 1) drop_item(watch.item, false);
}

// Only Y or y goes ahead. The item is marked identified inside the payment's plan, so the gold and
// the mark land in one step.
void identify_item(item_record* item) {
    if (!item || !cur_char) return;
    disp_line("`3  It will cost " + int_to_str(identify_cost) + " to identify this item");
    disp_text("`9  Are you sure? (`3Y`9/`3N`9) [`%N`9] : `%");
    char k = read_key();
    if (k != 'Y' && k != 'y') {
        write_line("No");
        write_line();
        disp_line("`%  Nothing Identified");
        return;
    }
    write_line("Yes");
    write_line();
    // Paid from the gold on file, and the item marked known in the same step.
    bool paid = pay_from_purse({identify_cost}, [&](step_plan& plan) {
        item->identified = 1;
        plan.inventory(cur_inventory);
        return true;
    });
    if (!paid) {
        disp_line("`4  You cannot afford to identify this item.");
        return;
    }
    disp_line("`%  Item Identified");
}

// All watches are made before any script runs, so an item removed by an earlier item's script is
// skipped. Only equipped items with an ONDEATH event and charges left are run.
void begin_ondeath_item() {
    debug_enter("Entering begin_ondeath_item");
    // The scripts may change the inventory while it is walked: walk a copy of the order and
    // skip what is gone.
    std::vector<item_record*> order;
    for (item_record& i : cur_inventory) order.push_back(&i);
    std::vector<std::unique_ptr<item_watch>> watches;
    for (item_record* i : order) watches.push_back(std::make_unique<item_watch>(i));
    bool used = false;
    for (auto& w : watches) {
        item_record* item = w->item;
        if (!item || !item->equipped || !has_event(*item, event_ondeath) || item->charges <= 0) continue;
        run_item_event(*item, event_ondeath);
        if (w->item) remove_charge(w->item);
        used = true;
    }
    // Items that undid the death: the charges spent and the life they gave back land as one
    // step. Else the death's fall saves them with the record, in its step.
    if (used && cur_char && cur_char->hit_points > 0) save_own_step("ONDEATH");
    debug_leave("Leaving begin_ondeath_item");
}

void begin_use_item() { ask_and_use(false); }
void begin_combat_use_item() { ask_and_use(true); }

// ---- The charge adjusters ----

void add_weapon_charge(const character_record& who, std::int32_t amount) {
    change_equipped(who, pos_weapon, raise_power, amount);
}
void add_weapon_max_charge(const character_record& who, std::int32_t amount) {
    change_equipped(who, pos_weapon, raise_weapon_max, amount);
}
// The record argument is not used: this always changes the playing character's armour in memory.
// add_item_power sends other players through change_equipped instead.
void add_armor_charge(const character_record&, std::int32_t amount) {
    if (item_record* a = armor_equipped_ptr(cur_inventory)) raise_power(*a, amount);
}
void add_armor_max_charge(const character_record&, std::int32_t amount) {
    if (item_record* a = armor_equipped_ptr(cur_inventory)) raise_armour_max(*a, amount);
}
void add_shield_charge(const character_record&, std::int32_t amount) {
    if (item_record* s = shield_equipped_ptr(cur_inventory)) raise_power(*s, amount);
}
void add_shield_max_charge(const character_record&, std::int32_t amount) {
    if (item_record* s = shield_equipped_ptr(cur_inventory)) raise_shield_max(*s, amount);
}
// The maximum is raised before the power, so the power can rise into the new room. Power 50 and
// max 50 with plus 10 gives max 60, then power 60; in the other order the power would stay capped
// at 50.
void add_weapon_power(const character_record& who, std::int32_t amount) {
    add_weapon_max_charge(who, amount);
    add_weapon_charge(who, amount);
}
void add_armor_power(const character_record& who, std::int32_t amount) {
    add_armor_max_charge(who, amount);
    add_armor_charge(who, amount);
}
void add_shield_power(const character_record& who, std::int32_t amount) {
    add_shield_max_charge(who, amount);
    add_shield_charge(who, amount);
}

// Weapons go through change_equipped for any record. Armour and shields are changed in memory for
// the playing character, and in the owner's file for anyone else.
void add_item_power(const character_record& who, equip_slot slot, bool maximum, std::int32_t amount) {
    switch (slot) {
    case equip_slot::weapon: maximum ? add_weapon_max_charge(who, amount) : add_weapon_charge(who, amount); return;
    case equip_slot::armour:
    case equip_slot::shield: break;
    }
    bool armour = slot == equip_slot::armour;
    // Another player's armour and shield are those in that player's own file, never the
    // playing character's (a creature has none).
    if (!cur_char || who.number != cur_char->number) {
        // The maximum adjuster is chosen so that each slot keeps its own cap: 1200 for armour and
        // 60 for shields.
        void (*raise_max)(item_record&, std::int32_t) = armour ? raise_armour_max : raise_shield_max;
        change_equipped(who, armour ? pos_armor : pos_shield, maximum ? raise_max : raise_power, amount);
        return;
    }
    if (armour)
        maximum ? add_armor_max_charge(who, amount) : add_armor_charge(who, amount);
    else
        maximum ? add_shield_max_charge(who, amount) : add_shield_charge(who, amount);
}
