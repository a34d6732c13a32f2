#include "flow/MainManager.hpp"

// The flow's steps come with the game flow; the fight reads the flags and counters already.
void MainManager::TaptoPlay() {}
void MainManager::Boss_Fight() {}
void MainManager::Win() {}
void MainManager::_GameOver() {}
void MainManager::Retry() {}
