/*
 * Runs the bank: a menu loop whose keys deposit, withdraw or transfer gold between the purse, the
 * account and other players' accounts, plus two thefts reached through steal_from_bank. Deposits,
 * withdrawals and transfers work inside update_under_hold or a hold_guard and recompute from me()
 * there, so a check made at the prompt is made again against the stored figures before anything
 * moves. Sums are worked in 64 bits and clamped back into the record's narrower fields. bank()
 * rereads the character file, sets the location and writes it before the menu appears, and
 * game_bank_init installs bank() as the game's bank hook.
 */
#include "game/bank.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "door/door.hpp"
#include "door/file_forms.hpp"
#include "engine/rules/chance.hpp"
#include "engine/rules/screens.hpp"
#include "engine/rules/stats.hpp"
#include "engine/rules/step_note.hpp"
#include "engine/store/data_files.hpp"
#include "engine/store/hold.hpp"
#include "engine/store/records.hpp"
#include "engine/store/strings.hpp"
#include "engine/text/colour.hpp"
#include "engine/text/lookups.hpp"
#include "engine/text/text_file.hpp"
#include "game/hooks.hpp"
#include "game/me.hpp"
#include "game/menu.hpp"

namespace {
// Reply to any amount of zero or less, shared by deposits, withdrawals and transfers.
constexpr const char* funny = "`%  \"Funny, I've never heard anyone count `4THAT`% way before...\"";
constexpr const char* not_that_much = "`%  \"You don't have `4QUITE`% that much `n.\"";

void gold_line() {
    disp_line("");
    disp_line("`9   Gold on hand : `%" + comma_number(me().gold) + "     `9Gold in bank : `%" +
              comma_number(me().bank_gold));
}

// Reads the balance back from the record, so it shows what actually moved rather than what was
// asked for.
void very_well() {
    disp_line("`%  \"Very well, You now have `4" + comma_number(me().bank_gold) + "`% gold in the bank\"");
}

// The sum a deposit or withdrawal asks for, checked against what the player holds of it: 1
// means all of it; 0 when the player is told why nothing happens.
std::int64_t ask_sum(const char* question, std::int32_t held, const char* none, const char* too_much) {
    disp_text(question);
    std::int64_t n = read_longint();
    // Checked in order: zero or below is refused; 1 with nothing held is refused; above 1 and more
    // than held is refused. With 300 held, 500 gets too_much, while 1 passes as "all" and 300
    // passes.
    const char* refusal = n <= 0 ? funny : n == 1 && held <= 0 ? none : n > 1 && n > held ? too_much : nullptr;
    if (refusal) {
        disp_line(refusal);
        return 0;
    }
    // Only an exact sum gets the spacing line; 1 ("all") goes straight on.
    if (n > 1) disp_line("");
    return n;
}

void deposit() {
    std::int64_t n = ask_sum("  `9How much gold do you wish to deposit? (1 for ALL of it) : `%", me().gold,
                             "`%  \"You don't have `4ANY`% gold to deposit.\"", not_that_much);
    if (n == 0) return;
    // 1 becomes the whole purse; deposit_gold still caps the move at the account's room and warns
    // when it does, so its returned count is not needed here.
    deposit_gold(n == 1 ? me().gold : n);
    // Only the "all" case reads the balance back through very_well; an exact sum prints a line
    // using the ^CS19 macro instead.
    if (n == 1)
        very_well();
    else
        disp_line("`%  \"Very well, You now have `4^CS19`% gold in the bank\"");
}

void withdraw() {
    std::int64_t n = ask_sum("  `9How much gold do you wish to withdraw? (1 for ALL of it) : `%", me().bank_gold,
                             "`%  \"I'm sorry, but your bank account is currently `4EMPTY`%.\"",
                             "`%  \"You don't have `4QUITE`% that much in your account.\"");
    if (n == 0) return;
    // Purse and account are recomputed from me() inside the held update, so a balance that changed
    // since ask_sum's check still bounds the move.
    update_under_hold([&] {
        character_record& c = me();
        // The purse takes it past the usual limit, but never past what its field holds; what
        // does not fit stays in the bank.
        std::int64_t room = std::int64_t(std::numeric_limits<std::int32_t>::max()) - c.gold;
        // Example: gold 2,147,483,000 and 5,000 in the bank, asking for all: room is 647, so 647
        // moves and 4,353 stays in the account.
        std::int64_t amount =
            std::clamp<std::int64_t>(n == 1 ? c.bank_gold : n, 0, std::min<std::int64_t>(c.bank_gold, room));
        c.gold = clamp_to<std::int32_t>(std::int64_t(c.gold) + amount);
        c.bank_gold = clamp_to<std::int32_t>(std::int64_t(c.bank_gold) - amount);
    });
    very_well();
}

// Outcomes of move_funds, each mapped by transfer() to its own reply.
enum class transfer_result { done, no_recipient, too_much, account_full };

// Moves a from the playing character's account to the named one, on the merged list: both
// records and the day's count in one write, and the recipient's notice (it only tells: the
// gold is already in the account, so it carries no command) in the same step. Nothing moves
// unless all of it can.
transfer_result move_funds(const std::string& to_name, std::int64_t a) {
    // The hold spans the whole function, so the reread, the checks and run_plan all happen under
    // it.
    hold_guard hold;
    refresh_char_file();
    character_record& c = me();
    // The recipient is found again by name in the reread list instead of reusing the pointer
    // transfer() looked up before the refresh.
    const character_record* to = char_full_name_ptr(to_name);
    if (!to || to->number == c.number) return transfer_result::no_recipient;
    // All three refusals return before the plan is built, so a refusal leaves both records
    // unchanged.
    if (a > c.bank_gold) return transfer_result::too_much;
    // Example: the recipient holds max_gold - 100 and a is 150; the sum passes max_gold by 50, so
    // nothing moves.
    if (std::int64_t(to->bank_gold) + a > max_gold) return transfer_result::account_full;
    step_plan plan("TRANSFER");
    plan.own(c);
    // The recipient is changed on a copy; plan.other is handed both the stored record and the
    // changed copy.
    character_record paid = *to;
    add_bank_gold(paid, a);
    add_bank_gold(c, -a);
    // Counted against game_stats.transfers_per_day in transfer(); clamped so the 16-bit counter
    // cannot wrap.
    c.transfers_today = clamp_to<std::int16_t>(std::int64_t(c.transfers_today) + 1);
    text_list notice;
    // The notice is a header line, the message line, and a closing "~" line.
    add_desc_line("#0000 `%Bank Notice", notice);
    add_desc_line("`3  " + own_proper_name() + " has transfered `4" + comma_number(a) + "`3 to your bank account.",
                  notice);
    add_desc_line("~", notice);
    run_plan(plan.other(*to, paid).letter(to->number, notice));
    return transfer_result::done;
}

void transfer() {
    // These prompt-time checks give early answers; move_funds repeats the recipient and balance
    // checks itself under the hold.
    if (game_stats.transfers_allowed == 0) {
        disp_line("`%  \"Sorry, we are not authorized to transfer money any longer.\"");
        return;
    }
    // Example: with 3 allowed per day, a player who has made 3 today is refused before naming
    // anyone.
    if (game_stats.transfers_per_day <= me().transfers_today) {
        disp_line("`%  \"Sorry, we cannot allow any more transactions for today.\"");
        return;
    }
    const char* someone = "`%  \"Sorry, you must pick `4SOMEONE`% to transfer the funds to.\"";
    disp_text("  `9To whom do you wish to transfer Funds? : `%");
    const character_record* to = char_full_name_ptr(read_line());
    if (!to) {
        disp_line(someone);
        return;
    }
    if (to->number == me().number) {
        disp_line("`%  \"You cannot transfer funds to `4YOURSELF`%.\"");
        return;
    }
    // Only the name is carried on to move_funds, which finds the record again itself.
    std::string to_name = to->name.str();
    disp_text("  `9How much do you wish to transfer to " + to_name + "? : `%");
    std::int64_t a = read_longint();
    if (a <= 0) {
        disp_line(funny);
        return;
    }
    // transfer_max is checked only here; the bank balance is checked both here and again in
    // move_funds.
    if (a > game_stats.transfer_max) {
        disp_line("`%  \"I'm sorry, but you may only transfer a maximum of `4" + comma_number(game_stats.transfer_max) +
                  "`% coins.\"");
        return;
    }
    if (a > me().bank_gold) {
        disp_line(not_that_much);
        return;
    }
    switch (move_funds(to_name, a)) {
    case transfer_result::no_recipient: disp_line(someone); return;
    case transfer_result::too_much: disp_line(not_that_much); return;
    case transfer_result::account_full: disp_line("`%  \"I'm sorry, but that account cannot hold that much.\""); return;
    case transfer_result::done: break;
    }
    very_well();
}

// ---- The two thefts ----

// Two keys of the answer, each shown as typed.
std::string answer_keys() {
    std::string keys;
    for (int i = 0; i < 2; ++i) {
        char k = read_key();
        echo_inline(k);
        keys += k;
    }
    return keys;
}

void trivia_question() {
    disp_line("");
    disp_line("`9  Hmmmm.. You seem to be reading my mind.  Try this,");
    disp_line("`9  By Dressel's count of the moons, on what day was old King Orwen born?");
    // The prompt frames the answer as three two-key parts, the last after a fixed "19"; the six
    // typed characters are joined and compared with trivia_answer.
    disp_text("`%  [`!");
    std::string answer = answer_keys();
    disp_text("`%/`!");
    answer += answer_keys();
    disp_text("`%/`!19");
    answer += answer_keys();
    disp_line("`%]");
    disp_line("");
    if (answer != trivia_answer) {
        disp_line("`%  Sorry, you get `4NOTHING`%.");
        return;
    }
    // Example: a level 12 character gets 6,000 gold and 12 gems.
    std::int64_t level = me().level;
    std::int64_t gold = 500 * level;
    disp_line("`9  You are truly worthy!");
    disp_line("`%  You receive " + int_to_str(gold) + " gold coins and " + int_to_str(level) + " gems!");
    // Straight into the purse, past the usual limits, but never past what the fields hold.
    me().gold = clamp_to<std::int32_t>(std::int64_t(me().gold) + gold);
    me().gems = clamp_to<std::int16_t>(std::int64_t(me().gems) + level);
}

void dip_into_drawer() {
    disp_line("");
    disp_line("`9  You're not thinking of... no... you'll get caught!");
    disp_text("`9  Do it? (`3Y`9/`3N`9) [`%N`9] `%: ");
    // Only an explicit Y goes ahead; the default is N.
    if (yes_no_key('N') != 'Y') {
        disp_line("No.");
        disp_text("`9  Chickening out eh?   Heh, yer just `$YELLOW`9.");
        return;
    }
    disp_line("Yes.");
    // A character with class bit 'P' is stopped here, after saying yes but before any roll.
    if (class_bit_set(me(), 'P')) {
        disp_text("`9  You wouldn't dare think of stealing.");
        return;
    }
    disp_lines({"`9  The banker doesn't seem to be looking so you dip your hand", "  into the cash drawer."});
    randomize();
    // Example: luck 10, shame 0 and a roll of 45 give 56, over 50, so the drawer pays; shame 20
    // would make it 36 and the drawer empty.
    std::int64_t t = random_n(100) + 1 + std::int64_t(me().luck) - me().shame;
    if (t <= 50) {
        disp_text("`!  The drawer is `4EMPTY`!.");
        return;
    }
    // The take is scaled by level times 1,000: at level 5, a random_real of 0.3 gives 1,500.
    std::int64_t g = round_half_even(random_real() * double(std::int64_t(me().level) * 1000));
    disp_line("`!  You manage to snag `4" + int_to_str(g) + "`! worth of coin.");
    add_gold(me(), g);
}

// The bank drawer, saved at once so that the word stays used on every node.
void bank_drawer() {
    steal_from_bank(2);
    write_char_file(true);
}
}  // namespace

// Mode 1 asks the trivia question and mode 2 tries the drawer; any other mode, or no current
// character, does nothing.
void steal_from_bank(std::int16_t mode) {
    if (!cur_char) return;
    if (mode == 1) trivia_question();
    if (mode == 2) dip_into_drawer();
}

// Moves up to amount from purse to account under the hold and returns what moved; the warning is
// shown only after the hold ends.
std::int64_t deposit_gold(std::int64_t amount) {
    std::int64_t moved = 0;
    bool full = false;
    update_under_hold([&] {
        character_record& c = me();
        // The request is bounded by the purse, and a negative purse counts as 0, so then nothing
        // moves.
        std::int64_t want = std::clamp<std::int64_t>(amount, 0, std::max<std::int32_t>(c.gold, 0));
        // Example: gold 1,000, account 300 below max_gold, amount 1,000: want 1,000, room 300,
        // moved 300, full is true and 700 stays in the purse.
        std::int64_t room = std::max<std::int64_t>(max_gold - std::int64_t(c.bank_gold), 0);
        moved = std::min(want, room);
        full = moved < want;
        add_bank_gold(c, moved);
        add_gold(c, -moved);
    });
    if (full) {
        disp_line("`%  \"Your bank account cannot hold that much.");
        disp_line("`%  You must hold on to some of this gold.\"");
    }
    return moved;
}

void bank() {
    if (!cur_char) return;
    // Reread, location set and file written before the menu shows, so the player is at the bank
    // from the start.
    refresh_char_file();
    text_list menu;
    std::string keys;
    read_text_section(text_file_name, bank_section, menu, keys);
    me().location = bank_location;
    write_char_file(true);
    show_menu_text(menu);
    gold_line();

    menu_loop m;
    m.title = "`9   Bank of Shamile`%:";
    m.keys = keys;
    m.level = 1;
    // Every typed key goes through hidden_word first, which is given bank_drawer as the action for
    // the bank's hidden word.
    m.filter_key = [](char k) { return hidden_word(k, bank_hidden_word, status_secret2, bank_drawer); };
    m.common_keys = "VFR";
    // An empty answer counts as L, which leaves.
    m.default_key = [] { return 'L'; };
    m.on_key = [&](char k) {
        switch (k) {
        // Returning false ends run_menu_loop; every other key returns true and keeps the bank
        // open.
        case 'L': return false;
        case 'D': deposit(); break;
        case 'W': withdraw(); break;
        case 'T': transfer(); break;
        case '?':
            dispdesc(menu);
            gold_line();
            break;
        default: break;
        }
        return true;
    };
    run_menu_loop(m);
    deldesc(menu);
}

void game_bank_init() { game_hooks.bank = bank; }
