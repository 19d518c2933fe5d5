/*
 * Runs the three town shops for weapons, shields and armour through one menu loop. The shops are
 * told apart only by a shop_texts table holding the stock file, text section, location and
 * dialogue. run_shop reads the stock once, filtered through shop_entry_for_sale, and buy and sell
 * then work on that stock and on cur_inventory. A purchase pays from the gold on file, takes one
 * from the stock file and adds the item, all in one noted step, and then re-reads the stock. A
 * sale drops the item and adds the offer in one step under the hold. game_shops_init puts the
 * three entry points into game_hooks.
 */
#include "game/shops.hpp"

#include <algorithm>
#include <string>

#include "door/door.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/screens.hpp"
#include "engine/rules/stats.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/item_registry.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/text_file.hpp"
#include "game/hooks.hpp"
#include "game/inventory_menu.hpp"
#include "game/me.hpp"
#include "game/menu.hpp"

namespace {
// Divider printed under each listing heading.
constexpr const char* long_rule = "`#-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// A text with a value inside: before + value + after.
struct framed {
    const char* before;
    const char* after;
    // Wraps a name or sum in a shop's own words: before "Alright, a " and after " is always a fine
    // choice." around an item's name.
    std::string with(const std::string& value) const { return before + value + after; }
};

// What tells one shop from another.
struct shop_texts {
    // The three tables below fill these fields by position, so a new field must be added to all
    // three tables in the same place.
    const char* stock_file;
    const char* section;
    const char* location;
    const char* title;
    const char* heading;
    const char* which_one;
    const char* not_a_choice;
    framed choice_comment;
    const char* are_you_sure;
    const char* declined;
    const char* pays;
    const char* new_item;
    const char* just_sold;
    const char* cannot_afford;
    const char* too_many;
    framed offer;  // around the offer; the item's name and offer_end follow
    const char* offer_end;
    framed thanks;
    const char* sold_to;
    const char* refused;
};

// Stock file, text section, location and menu title come first, then the dialogue lines in field
// order.
const shop_texts weapon_texts{weapon_stock_file,
                              "alfonses",
                              "sThe Weapon Emporeum",
                              "`9   Alfonse's Weapon Emporeum`%:",
                              "`c`%                             Weapon Listing:",
                              "`%  \"So, which one ya want?\"",
                              "`%  \"That aint a choice ya nit-wit\"",
                              {"`%  \"Alright, a ", " is always a fine choice.\""},
                              "  `9Buy this weapon, are you sure? (`3Y`9/`3N`9) [`%Y`9] :`%",
                              "`%  \"Well, I'm sure you'll find just the right weapon in time.\"",
                              "`9  Alfonse takes your `%",
                              "`9 and gives you your new ",
                              "`%  \"Ya, I just sold it.  Pick something else\"",
                              "`%  \"You can't afford a weapon that good!\"",
                              "`%  \"You can't carry that much buddy.\"",
                              {"`%  \"I will offer you `4", "`% gold for your "},
                              ".\"",
                              {"`%  \"Great, thanks for the ", "\""},
                              "`9  Alfonse takes your ",
                              "`%  \"Suit yourself friend.\""};

const shop_texts shield_texts{shield_stock_file,
                              "bartrichs",
                              "sThe Shield Hut",
                              "`9   Bartrich's Shield Hut`%:",
                              "`c`%                             Shield Listing:",
                              "`%  \"So, whatta ya wanna wear on yer wrist?\"",
                              "`%  \"Where you lookin' kid?  I ain't got one a those.\"",
                              {"`%  \"That ", " is purdy darn tough ya know.\""},
                              "  `9Buy this shield, are you sure? (`3Y`9/`3N`9) [`%Y`9] :`%",
                              "`%  \"Hey, its your loss kid.\"",
                              "`9  Bartrich takes your `%",
                              "`9 and gives you your new ",
                              "`%  \"Ya, I had that before kid, but someone just bought it.  Tough luck kid\"",
                              "`%  \"Ya want me to beat the rest of it outta ya?\"",
                              "`%  \"Where you think yer gonna put it?\"",
                              {"`%  \"I'll give ya `4", "`% gold for your "},
                              "\"",
                              {"`%  \"Another effin' ", "  These people..\""},
                              "`9  Bartrich takes your ",
                              "`%  \"Good, I didn't want your junk anyway.\""};

const shop_texts armour_texts{armour_stock_file,
                              "tonios",
                              "sThe Hall of Armor",
                              "`9   Tonio's Hall of Armor`%:",
                              "`c`%                             Armor Listing:",
                              "`%  \"So, which one can I squeeze you into?\"",
                              "`%  \"Oh, I'm so sorry, that one isn't available!\"",
                              {"`%  \"Fabulous, that ", " has always been one of my favorites.\""},
                              "  `9Buy this armor, are you sure? (`3Y`9/`3N`9) [`%Y`9] :`%",
                              "`%  \"Very well then, but it did look simply stunning on you!\"",
                              "`9  Tonio takes your `%",
                              "`9 and helps you into your new ",
                              "`%  \"Oh goodness me! I just sold it!  Don't fret, it just was not your color.\"",
                              "`%  \"Your purse couldn't possibly contain that much gold!\"",
                              "`%  \"I don't think you have enough hands to carry that sugar!\"",
                              {"`%  \"I will offer you `4", "`% gold for your "},
                              ".\"",
                              {"`%  \"Gorgeous, this ", " will look stunning over ... there.\""},
                              "`9  Tonio takes your ",
                              "`%  \"Oh, well I didn't want it anyway.\""};

// The record for a noted step: buy or sell, the player by number and created_time, the shop's
// stock file and a copy of the item. A sale passes an empty stock file, since it returns nothing
// to stock.
step_note step_of(bool buying, const char* stock_file, const item_record& item) {
    step_note s;
    s.kind = buying ? step_kind::buy : step_kind::sell;
    s.number = me().number;
    s.created_time = me().created_time;
    s.stock_file = stock_file;
    s.item = item;
    return s;
}

void show_listing(const shop_texts& t, const shop_list& stock) {
    disp_line(t.heading);
    disp_line(long_rule);
    show_shop_list(stock);
}

// A key answering a yes-or-no question, Enter taking the default, upper-cased.
char answer(char enter_key) {
    // With enter_key 'Y', Enter gives 'Y' and 'n' gives 'N'.
    char k = read_key();
    return upcase_key(k == '\r' ? enter_key : k);
}

void buy(const shop_texts& t, shop_list& stock) {
    // Checked before the listing, so a player who cannot carry another item never reaches the
    // choice.
    if (!can_get_new_item(cur_inventory)) {
        disp_line("");
        disp_line(t.too_many);
        return;
    }
    show_listing(t, stock);
    disp_line("");
    disp_line("  `9You have `4" + comma_number(me().gold) + "`9 gold on hand.");
    disp_line(t.which_one);
    disp_line("");
    disp_text("`9  Choice : `%");
    int n = read_int();
    // The number is 1-based, counted the same way show_shop_list numbers its rows.
    if (n < 1 || static_cast<std::size_t>(n) > stock.size()) {
        disp_line("");
        disp_line(t.not_a_choice);
        return;
    }
    // Looked up again in the item registry, so the item and the cost charged come from there
    // rather than from the listing's entry.
    std::optional<item_record> item = shop_item_by_number(stock, n);
    if (!item) {
        // The registry lost the item since the listing was read.
        disp_line("");
        disp_line(t.just_sold);
        return;
    }
    std::int32_t price = item->cost;
    // A first look at the gold in memory; the payment checks the gold on file again.
    if (me().gold < price) {
        disp_line("");
        disp_line(t.cannot_afford);
        return;
    }
    disp_line("");
    disp_line(t.choice_comment.with(item->name.str()));
    disp_text(t.are_you_sure);
    // Only N declines; Enter takes Y.
    if (answer('Y') == 'N') {
        disp_line("`%No.");
        disp_line(t.declined);
        return;
    }
    disp_line("`%Yes!");
    // Paid from the gold on file, in one noted step: the stock, the purse, then the inventory,
    // so that no moment of it holds the item unpaid for.
    bool sold = false, short_of = false;
    noted_step(step_of(true, t.stock_file, *item), [&] {
        // Inside the payment, one unit must still be for sale in the stock file and is taken; any
        // other result makes the plan fail, so no gold is taken. The last callback runs when the
        // gold on file is short, which tells that case apart from an item that is sold out.
        sold = pay_from_purse(
            {price},
            [&](step_plan&) {
                return take_one_from_stock(t.stock_file, item->name.view(), item->script_id.view(),
                                           shop_entry_for_sale) == stock_take::sold;
            },
            [&] { short_of = true; });
        // Only after a payment is the item put into cur_inventory and the inventory file written.
        if (!sold) return;
        add_to_inv_NW(cur_inventory, *item);
        write_own_inventory();
    });
    // Re-read whether or not the purchase went through, so the next listing shows the stock file
    // as it now is.
    stock = read_shop_file(t.stock_file, shop_entry_for_sale);
    if (short_of) {
        disp_line(t.cannot_afford);
        return;
    }
    if (!sold) {
        disp_line(t.just_sold);
        return;
    }
    disp_line(t.pays + comma_number(price) + t.new_item + item->name.str());
}

void sell(const shop_texts& t) {
    // No unequipped item numbered 1 means no unequipped item at all, so there is nothing to list.
    if (!inv_unequipped_num_ptr(cur_inventory, 1)) {
        disp_line("`4  You have nothing to sell");
        return;
    }
    disp_line("`c`%                             Selling Items:");
    disp_line(long_rule);
    list_unequipped_inv(cur_inventory);
    disp_line("");
    disp_text("`9  Sell which Item #? : ");
    int n = read_int();
    // n picks among unequipped items only, in list_unequipped_inv's numbering; equipped items
    // cannot be sold here.
    item_record* item = inv_unequipped_num_ptr(cur_inventory, n);
    if (!item) {
        disp_line("");
        disp_line("`%  You don't have that item.");
        return;
    }
    std::string name = item->name.str();
    // Computed from the player's charm and the item's cost.
    std::int64_t offer = sale_offer(me().charm, item->cost);
    disp_line(t.offer.with(comma_number(offer)) + name + t.offer_end);
    disp_line("");
    disp_text("`9  Accept his offer? (`3Y`9/`3N`9) [`%N`9] : `%");
    // The default here is N: only Y accepts.
    if (answer('N') != 'Y') {
        disp_line("N");
        disp_line("");
        disp_line(t.refused);
        return;
    }
    disp_line("Y");
    disp_line("");
    disp_line(t.thanks.with(name));
    disp_line("");
    disp_line(t.sold_to + name + " and gives you " + comma_number(offer) + " gold.");
    // One noted step: the item leaves the inventory file, then the gold reaches the purse.
    noted_step(step_of(false, "", *item), [&] {
        update_under_hold([&] {
            // The same number n that was chosen above picks the item that is dropped.
            drop_unequipped_item_num(cur_inventory, n);
            add_gold(me(), offer);
        });
    });
}

void run_shop(const shop_texts& t) {
    if (!cur_char) return;
    text_list menu;
    std::string keys;
    // The section's keys become the menu's keys.
    read_text_section(text_file_name, t.section, menu, keys);
    shop_list stock = read_shop_file(t.stock_file, shop_entry_for_sale);
    // The location is set and the record written before the menu shows, so the file shows the
    // player in the shop.
    me().location = t.location;
    write_char_file(true);
    show_menu_text(menu);

    menu_loop m;
    m.title = t.title;
    m.keys = keys;
    m.level = 1;
    // The inventory menu marks the player as in it; back in the shop, the shop again.
    m.each_turn = [&t] { me().location = t.location; };
    m.common_keys = "VRF";
    m.default_key = [] { return 'L'; };
    // Every key but L keeps the loop going; after the inventory menu (Y) the shop menu is drawn
    // again.
    m.on_key = [&](char k) {
        switch (k) {
        case 'L': return false;
        case '?': dispdesc(menu); break;
        case 'Y':
            do_inv();
            show_menu_text(menu);
            break;
        case 'E': show_listing(t, stock); break;
        case 'B': buy(t, stock); break;
        case 'S': sell(t); break;
        default: break;
        }
        return true;
    };
    run_menu_loop(m);

    // Both the menu text and the stock list are freed on leaving.
    deldesc(menu);
    del_shop_list(stock);
}
}  // namespace

// An entry is for sale when its count is not zero and the registry still knows it by name and
// ScriptID.
bool shop_entry_for_sale(const shop_entry& e) {
    return e.count != 0 && item_by_scriptid(e.name.view(), e.script_id.view()).has_value();
}

// Rows are numbered from 01 in list order, the same numbers shop_item_by_number takes; names are
// padded to 23 columns and costs right-aligned in 12.
void show_shop_list(const shop_list& list) {
    disp_line("`%            #         Name                         Cost");
    int n = 0;
    for (const shop_entry& e : list)
        disp_line("            `3" + zero_pad(++n, 2) + "       `9" + pad_right(e.name.view(), 23) + "`!" +
                  pad_left(comma_number(e.cost), 12));
}

// An out-of-range number gives nullopt, as does an entry the registry no longer has; std::next
// walks n-1 entries from the start.
std::optional<item_record> shop_item_by_number(const shop_list& list, int n) {
    if (n < 1 || static_cast<std::size_t>(n) > list.size()) return std::nullopt;
    const shop_entry& e = *std::next(list.begin(), n - 1);
    return item_by_scriptid(e.name.view(), e.script_id.view());
}

// The offer is (charm + 35) percent of the cost, capped at 75 percent, then rounded. Charm 10 and
// cost 250 give 45 percent, 112.5, rounded to 112; a charm of 40 or more always gives 75 percent.
std::int64_t sale_offer(std::int16_t charm, std::int32_t cost) {
    std::int64_t p = std::min<std::int64_t>(std::int64_t(charm) + 35, 75);
    return round_half_even(double(p * cost) / 100.0);
}

void weapon_shop() { run_shop(weapon_texts); }
void shield_shop() { run_shop(shield_texts); }
void armour_shop() { run_shop(armour_texts); }

// Points the game's three shop hooks at these shops.
void game_shops_init() {
    game_hooks.weapon_shop = weapon_shop;
    game_hooks.shield_shop = shield_shop;
    game_hooks.armour_shop = armour_shop;
}
