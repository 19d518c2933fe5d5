// The reset that begins a new game with the same settings: every character's record and files
// (flags, mailbox, queue, inventory, a step's note), every guild with its hall, and the news
// go, and the game day, the date of the last maintenance, the start and the pot are set anew.
// It is noted first ("reset.day": the numbers of the characters and guilds whose files go), so
// a reset cut off at any moment is finished whole by the next run that takes the hold, the
// utility or a node of the game, before anything else is written.
#pragma once

// The reset of the characters and guilds in char_list and guild_list, read fresh under the
// hold the caller holds.
void reset_game_files();
// A reset cut off, finished; nothing when none is noted.
void finish_game_reset();
