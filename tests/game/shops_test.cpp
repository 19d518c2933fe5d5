// The shops: buying counts the stock down and charges the registry's price, selling pays a
// share of the cost that charm raises, and the default stock files are what mkshops builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "engine/golden.hpp"
#include "engine/rules/items.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/file_access.hpp"
#include "game/shops.hpp"
#include "game_state.hpp"
#include "support/child.hpp"
#include "support/pty.hpp"

namespace {
// The id ties the shop entry, both registry records and the dagger's item image together;
// registry_keep matches shop entries to the registry by this id, since "Old Sword" is kept under
// the Sword's id while its name is in no registry record.
const std::string dagger_id = "WS01-12092026-QZ-N";

// Builds one 52-byte shop record with the name at offset 0, the id at 21, the cost as a 32-bit
// value at 42 and the count as a 16-bit value at 46. The tests compare the shop file byte for byte
// against these images, and a count of -1 marks stock that never runs out.
std::string entry_image(const std::string& name, const std::string& id, std::int64_t cost, int count) {
    golden g(52);
    g.str(0, name).str(21, id).i32(42, cost).i16(46, count);
    return g.b;
}

// Writes the text blocks for both shops and the item menu, whose key letters match the letters in
// each shop's prompt, and a registry of two records that both carry the dagger's item image.
struct shops : game_state {
    shops() {
        write_file("quortext.dat",
                   "@#alfonses\nEBSYVFRL\n  (weapons)\n@#bartrichs\nEBSYVFRL\n  (shields)\n"
                   "@#item_menu\nLREUIDV\n  (item menu)\n@#\n");
        write_file("items.dat", registry_image("Dagger", dagger_id, 1, dagger().b) +
                                    registry_image("Sword", "SW00-12092026-QZ-Y", 2, dagger().b));
    }
    // A purchase charges the 300 in this image, not the shop entry's cost: the "registry's price"
    // row lists 1 and still takes 300.
    static golden dagger() { return item_image("Dagger", 5, 5, 300, 0, pos_weapon, 1, 0, 1, 0, 0, dagger_id); }
    // Charm defaults to 1 so the buying rows need give only gold; the selling rows pass charm
    // because it sets the sale offer.
    character_record& shopper(std::int32_t gold, std::int16_t charm = 1) {
        character_record& c = caller();
        c.gold = gold;
        c.charm = charm;
        sub_location = 1;  // in town
        return c;
    }
    // The shop's visit with these keys, as the caller reads it.
    std::string visit(void (*shop)(), const std::string& keys) {
        // The feed supplies the keys only while shop() runs, so each visit sees exactly its own
        // keys.
        input_feed feed(keys);
        shop();
        return out.take();
    }
};

const std::string prompt = "\r\n   Alfonse's Weapon Emporeum:  (E,B,S,Y,V,F,R,L,?)\r\n\r\n  Command? [L] : ";
const std::string listing =
    "                             Weapon Listing:\r\n"
    "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\r\n"
    "            #         Name                         Cost\r\n";
}  // namespace

// Keys "b1", Enter and "l" buy item 1, take the default Y at the confirmation and leave; gold
// drops from 500 to 200 in memory and on file, and the item lands in the items file.
TEST_F(shops, a_purchase_reads_as_the_caller_sees_it) {
    shopper(500);
    write_file("weapon.shp", entry_image("Dagger", dagger_id, 300, 1));
    EXPECT_EQ(visit(weapon_shop, "b1\r\rl"),
              "  (weapons)\r\n" + prompt + "B\r\n" + listing +
                  "            01       Dagger                          300\r\n"
                  "\r\n  You have 500 gold on hand.\r\n  \"So, which one ya want?\"\r\n\r\n  Choice : 1\r\n"
                  "\r\n  \"Alright, a Dagger is always a fine choice.\"\r\n"
                  "  Buy this weapon, are you sure? (Y/N) [Y] :Yes!\r\n"
                  "  Alfonse takes your 300 and gives you your new Dagger\r\n" +
                  prompt + "L\r\n");
    EXPECT_EQ(cur_char->gold, 200);
    EXPECT_EQ(file_items(), strings{"Dagger"});
    EXPECT_EQ(file_chars()[0].gold, 200);
    EXPECT_EQ(cur_char->location, "sThe Weapon Emporeum");
}

TEST_F(shops, buying) {
    // Worked rows: "the last one, then none" buys the single dagger, which leaves count 0, so the
    // second "b1" is refused because an entry at 0 is no longer for sale; "never runs out" buys
    // twice from 700, leaving 100, with the file untouched; choice 0 and choice 2 of a one-entry
    // list are both refused.
    struct row {
        const char* what;
        int count, listed_cost, gold;
        std::string keys;
        std::string says;
        int gold_after, bought;
        int count_after;  // 99: the file is untouched
    } rows[] = {
        {"the last one, then none", 1, 300, 500, "b1\r\rb1\rl", "\"That aint a choice ya nit-wit\"", 200, 1, 0},
        {"one of five", 5, 300, 500, "b1\r\rl", "gives you your new Dagger", 200, 1, 4},
        {"never runs out", -1, 300, 700, "b1\r\rb1\ryl", "Alfonse takes your 300", 100, 2, 99},
        {"the registry's price", -1, 1, 500, "b1\r\rl", "Alfonse takes your 300", 200, 1, 99},
        {"0", -1, 300, 500, "b0\rl", "\"That aint a choice ya nit-wit\"", 500, 0, 99},
        {"count + 1", -1, 300, 500, "b2\rl", "\"That aint a choice ya nit-wit\"", 500, 0, 99},
        {"declined", 1, 300, 500, "b1\rnl",
         "[Y] :No.\r\n  \"Well, I'm sure you'll find just the right weapon in time.\"", 500, 0, 99},
        {"too dear", 1, 300, 299, "b1\rl", "\r\n\r\n  \"You can't afford a weapon that good!\"", 299, 0, 99},
    };
    // Every row resets gold, inventory and the stock file, and clears the character list at the
    // end, so no row sees what an earlier one bought.
    for (const row& r : rows) {
        shopper(r.gold);
        cur_inventory.clear();
        std::string stock = entry_image("Dagger", dagger_id, r.listed_cost, r.count);
        write_file("weapon.shp", stock);
        std::string seen = visit(weapon_shop, r.keys);
        EXPECT_NE(seen.find(r.says), std::string::npos) << r.what << ":\n" << seen;
        EXPECT_EQ(cur_char->gold, r.gold_after) << r.what;
        EXPECT_EQ(cur_inventory.size(), std::size_t(r.bought)) << r.what;
        // Only a row that takes a counted item rewrites the file; with count -1, or with no
        // purchase, the bytes must match what was written.
        EXPECT_EQ(read_file("weapon.shp"),
                  r.count_after == 99 ? stock : entry_image("Dagger", dagger_id, r.listed_cost, r.count_after))
            << r.what;
        del_char_list();
    }
}

// With twelve items the shop refuses straight after B, before any listing appears, so the twelfth
// item is already one too many.
TEST_F(shops, twelve_items_are_too_many_and_a_sale_elsewhere_leaves_nothing_to_charge) {
    shopper(500);
    write_file("weapon.shp", entry_image("Dagger", dagger_id, 300, 1));
    for (int i = 0; i < 12; ++i) cur_inventory.push_back(item("Rock"));
    EXPECT_NE(visit(weapon_shop, "bl").find("B\r\n\r\n  \"You can't carry that much buddy.\"\r\n"), std::string::npos);
    cur_inventory.clear();
    // Another node sells the last one while the caller looks at the list.
    check_frequency = 1;
    fakes().acts["events"] = [] { write_file("weapon.shp", entry_image("Dagger", dagger_id, 300, 0)); };
    fakes().type_on = "events";
    fakes().keys_typed = "b1\r\rl";
    input_feed feed;
    fakes().keys = &feed;
    weapon_shop();
    EXPECT_NE(out.take().find("[Y] :Yes!\r\n  \"Ya, I just sold it.  Pick something else\"\r\n"), std::string::npos);
    EXPECT_EQ(cur_char->gold, 500);
    EXPECT_TRUE(cur_inventory.empty());
}

// The purchase is judged against the purse on file: 100 there is short of 300 even though this
// node still holds 500. The file keeps 100, the stock is unchanged, and no step0001.dat is left
// for a later log-on to settle.
TEST_F(shops, a_purse_lowered_on_file_buys_nothing) {
    shopper(500);
    std::string stock = entry_image("Dagger", dagger_id, 300, 1);
    write_file("weapon.shp", stock);
    // The sysop's editor lowers the purse on file while the caller looks at the list.
    check_frequency = 1;
    fakes().acts["events"] = [] { edit_on_file([](character_record& c) { c.gold = 100; }); };
    fakes().type_on = "events";
    fakes().keys_typed = "b1\r\rl";
    input_feed feed;
    fakes().keys = &feed;
    weapon_shop();
    EXPECT_NE(out.take().find("[Y] :Yes!\r\n  \"You can't afford a weapon that good!\"\r\n"), std::string::npos);
    EXPECT_EQ(file_chars()[0].gold, 100);
    EXPECT_TRUE(cur_inventory.empty());
    EXPECT_EQ(read_file("weapon.shp"), stock);
    EXPECT_FALSE(file_present("step0001.dat"));
}

namespace {
// The kill of a child at its k-th write of a game file.
int writes_to_kill = 0;
// SIGKILL cannot be caught, so the child dies at the k-th write of a game file with no cleanup.
// That leaves whatever the earlier writes put on disk.
void kill_at_kth_write(const std::string&) {
    if (--writes_to_kill == 0) ::raise(SIGKILL);
}
// The next log-on's settling, itself killed at its k-th write (0: not killed).
bool settled_killed_at(int k) {
    // Returns true when the settling child was killed instead of exiting; with k at 0 no watch is
    // set and the settling runs through.
    return !run_in_child([k] {
                writes_to_kill = k;
                if (k) set_write_watch(kill_at_kth_write);
                settle_at_log_on(1);
            }).exited;
}
}  // namespace

// A purchase killed at any of its writes, or refused on the purse on file, then its settling
// at the next log-on killed at any of its writes, and settled again: the dagger is bought and
// paid once, or not at all.
TEST_F(shops, a_purchase_and_its_settling_cut_off_anywhere_land_once) {
    // The purchase is killed at write 1, 2, and so on, until a run goes through with no kill, so
    // every write point is covered both with and without the lowered purse. Each case must end
    // with either one dagger, 200 gold and 4 left in stock, or no dagger, the stock unchanged and
    // 500 gold (or 100 when lowered).
    std::string stock = entry_image("Dagger", dagger_id, 300, 5);
    for (bool lowered : {false, true})
        for (int k = 1, ran_through = 0; !ran_through; ++k) {
            SCOPED_TRACE(std::string(lowered ? "purse lowered, " : "") + "killed at write " + std::to_string(k));
            del_char_list();
            shopper(500);
            // Puts the shopper on file so the child's purchase and edit_on_file act on a saved
            // record.
            write_char_file(false);
            cur_inventory.clear();
            write_file("weapon.shp", stock);
            // Removes the inventory file so read_inventory counts only what this run bought.
            std::remove(inventory_file_name(1).c_str());
            // The sysop's editor lowers the purse on file while the caller looks at the list.
            check_frequency = 1;
            fakes().acts["events"] = [] { edit_on_file([](character_record& c) { c.gold = 100; }); };
            fakes().type_on = lowered ? "events" : "";
            fakes().keys_typed = "b1\r\rl";
            writes_to_kill = k;
            ran_through = run_in_child([lowered] {
                              // In the lowered case the keys arrive through keys_typed while the
                              // events act fires; otherwise the feed holds them directly.
                              input_feed feed(lowered ? "" : "b1\r\rl");
                              fakes().keys = &feed;
                              set_write_watch(kill_at_kth_write);
                              weapon_shop();
                          }).exited;
            // Each settling pass is killed one write later than the last, and the loop ends once
            // step0001.dat is gone or a pass runs through.
            for (int j = 1; file_present("step0001.dat") && settled_killed_at(j); ++j) {
            }
            inventory_list items;
            read_inventory(1, items);
            bool bought = items.size() == 1;
            std::int32_t gold = file_chars()[0].gold;
            // A purchase that lands is paid once, so 200; otherwise gold is the starting 500, or
            // the editor's 100 when lowered.
            EXPECT_TRUE(bought ? gold == 200 : gold == 500 || (lowered && gold == 100)) << gold;
            EXPECT_EQ(read_file("weapon.shp"), bought ? entry_image("Dagger", dagger_id, 300, 4) : stock);
            EXPECT_LE(items.size(), 1u);
        }
}

// The offer is 35 percent plus the charm, as a percentage of the dagger's 300: charm 0 gives 105,
// charm 40 gives 225 and charm -40 gives -15, which takes gold from 1000 to 985. The equipped
// sword is not numbered, so choice 1 is the dagger and choice 2 is refused.
TEST_F(shops, selling) {
    struct row {
        void (*shop)();
        int charm;
        std::string keys, offer_line, after;
        int gold_after, items_after;
    } rows[] = {
        {weapon_shop, 40, "s1\ryl", "  \"I will offer you 225 gold for your Dagger.\"",
         "Y\r\n\r\n  \"Great, thanks for the Dagger\"\r\n\r\n  Alfonse takes your Dagger and gives you 225 gold.\r\n",
         1225, 0},
        {shield_shop, 0, "s1\ryl", "  \"I'll give ya 105 gold for your Dagger\"",
         "Y\r\n\r\n  \"Another effin' Dagger  These people..\"\r\n\r\n  Bartrich takes your Dagger and gives you 105 "
         "gold.\r\n",
         1105, 0},
        {weapon_shop, -40, "s1\ryl", "  \"I will offer you -15 gold for your Dagger.\"",
         "Y\r\n\r\n  \"Great, thanks for the Dagger\"\r\n\r\n  Alfonse takes your Dagger and gives you -15 gold.\r\n",
         985, 0},
        {weapon_shop, 40, "s1\r\rl", "  \"I will offer you 225 gold for your Dagger.\"",
         "N\r\n\r\n  \"Suit yourself friend.\"\r\n", 1000, 1},
        {weapon_shop, 40, "s2\rl", "\r\n  You don't have that item.\r\n", "", 1000, 1},
    };
    for (const row& r : rows) {
        shopper(1000, static_cast<std::int16_t>(r.charm));
        cur_inventory.clear();
        item_record sword = item("Sword", pos_weapon, 4);
        sword.equipped = 1;
        cur_inventory.push_back(sword);
        cur_inventory.push_back(item_record());
        decode_record(dagger().b, cur_inventory.back());
        std::string seen = visit(r.shop, r.keys);
        // The acceptance prompt and its outcome must follow the offer line directly; a row with no
        // outcome checks only its message.
        EXPECT_NE(
            seen.find(r.offer_line + (r.after.empty() ? "" : "\r\n\r\n  Accept his offer? (Y/N) [N] : " + r.after)),
            std::string::npos)
            << seen;
        EXPECT_EQ(cur_char->gold, r.gold_after) << r.charm;
        EXPECT_EQ(cur_inventory.size(), std::size_t(1 + r.items_after)) << r.charm;
        del_char_list();
    }
    EXPECT_EQ(sale_offer(-40, 1000), -50);  // gold in hand never goes below 0 for it
    // Charm 100 gives 75 percent, the same share as charm 40, and 75 percent of two billion comes
    // back as 1.5 billion with no wrap.
    EXPECT_EQ(sale_offer(100, 2'000'000'000), 1'500'000'000);
}

TEST_F(shops, the_game_keeps_what_it_can_sell_and_the_editor_what_the_registry_holds) {
    // Four entries: an unlimited dagger, a sold-out dagger, an "Old Sword" under the Sword's
    // registry id, and "Gone" under an id the registry lacks.
    write_file("shield.shp", entry_image("Dagger", dagger_id, 300, -1) + entry_image("Dagger", dagger_id, 300, 0) +
                                 entry_image("Old Sword", "SW00-12092026-QZ-Y", 9, 2) + entry_image("Gone", "X", 1, 1));
    auto names = [](const shop_list& l) {
        strings n;
        for (const shop_entry& e : l) n.push_back(e.name.str() + " " + std::to_string(e.count));
        return n;
    };
    // The game's filter keeps only the unlimited dagger here. registry_keep keeps every entry
    // whose id the registry holds, sold-out ones included, and drops "Gone".
    EXPECT_EQ(names(read_shop_file("shield.shp", shop_entry_for_sale)), strings{"Dagger -1"});
    std::vector<registry_record> registry;
    read_registry(registry);
    EXPECT_EQ(names(read_shop_file("shield.shp", registry_keep(registry))),
              (strings{"Dagger -1", "Dagger 0", "Old Sword 2"}));
}

TEST_F(shops, the_default_stock_files_are_what_mkshops_builds) {
    std::string data = std::getenv("QV_DATA_DIR");
    // mkshops reads the stock script from QV_DATA_DIR and writes the three shop files into the
    // test directory; the committed copies must match its output byte for byte.
    std::string cmd = qv_binary("mkshops") + " " + data + "/items/stockitm.scr " + dir.path() + " >/dev/null";
    ASSERT_EQ(run_shell(cmd).code, 0);
    for (const char* f : {"weapon.shp", "armor.shp", "shield.shp"}) {
        EXPECT_EQ(read_file(f), read_file(data + "/" + f)) << f << ": run mkshops";
        // A newcomer's 500 gold buys the cheapest of every shop.
        shop_list stock = read_shop_file(f, [](const shop_entry&) { return true; });
        EXPECT_LE(std::min_element(stock.begin(), stock.end(), [](auto& a, auto& b) { return a.cost < b.cost; })->cost,
                  500);
    }
}
