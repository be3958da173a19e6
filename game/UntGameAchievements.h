// UntGameAchievements: the achievement popup and the routines of the three
// unlock lists (achievements, collectibles, special features).
//
// The achievement popup is a queue of {icon, text} that rises from the bottom
// edge 10 pixels every 100 ms of real time (90 pixels an entry), holds 3 s per
// entry, sinks at the same pace and empties. The queue owns its icon models.
// The lists themselves are the shell's settings (UntGameServices).
#pragma once

#include <cstdint>
#include <string>

void AchievementUnlock(const std::string& name, const std::string& text, const std::string& icon);
void AchievementsUpdateAndRender();
void AchievementsFree();
int32_t AchievementsQueued();
int32_t AchievementsOffset();
// Registers the "...Locked" and "...Unlock" routines of the lists.
void GameAchievementsRoutinesRegister();
