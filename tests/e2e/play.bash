# The whole demo as a player plays it, for the play-through and its replay.
#
# Usage: source common.bash; source game.bash; source play.bash; e2e_start ...;
#        e2e_root loose; e2e_configured; e2e_play_whole_game PREFIX
# New Game -> the opening cut-scene watched to its end -> the key -> the
# alley, uncovered along the walk to the witness -> the conversation, every
# option -> back to the street -> the shop (the autosave written) -> the
# journal's investigations and collectibles -> the dressing room, the battle
# won -> the closing line and the credits -> quit. Screenshots PREFIX-street,
# -alley-fog, -alley-options, -shop, -investigations, -collectibles,
# -dressings, -won and -credits are kept.

e2e_play_whole_game() {
  local p=$1 saves="$HOME/.local/share/Pallwick"
  e2e_launch
  e2e_new_game watch
  e2e_move 1200 120
  e2e_shot "$p-street"

  e2e_click 770 638
  e2e_wait_log "street: key picked up" 60

  # The alley: fog until the detective walks to the witness.
  e2e_click 20 620
  e2e_wait_log "street: 10 EXITLEFT" 60
  e2e_wait_log "alley: 1 APPSCRIPTENTER" 20
  e2e_move 1200 120
  e2e_rest 1
  e2e_shot "$p-alley-fog"
  e2e_click 640 470
  e2e_wait_log "alley: 10 WITNESSREACHED" 60
  e2e_wait_log "alley: options shown" 20
  e2e_move 1270 10
  e2e_shot "$p-alley-options"
  local band before after
  band=$(e2e_crop 760 600 300 80)
  before=$(e2e_brightness "$p-alley-fog" "$band")
  after=$(e2e_brightness "$p-alley-options" "$band")
  ((after > before + 3)) || e2e_fail "the walk to the witness uncovered nothing: $before before, $after after"

  e2e_dialog_options "$p-alley-options"
  ((${#E2E_OPTIONS[@]} == 3)) || e2e_fail "expected three options of one size, found ${#E2E_OPTIONS[@]}"
  e2e_choose_option 2 alley
  e2e_wait_log "alley: options shown" 20 2
  e2e_choose_option 1 alley
  e2e_wait_log "alley: suspect unlocked" 20
  e2e_wait_log "alley: options shown" 20 3
  e2e_choose_option 3 alley
  e2e_wait_log "alley: conversation over" 20

  # Back to the street, through the shop door with the key.
  e2e_click 1260 640
  e2e_wait_log "alley: 10 EXITRIGHT" 60
  e2e_wait_log "street: loaded" 30 2
  e2e_rest 0.5
  e2e_click 1145 350
  e2e_wait_log "street: 10 DOORREACHED" 60
  e2e_wait_log "shop: autosaved" 20
  [[ -f "$saves/autosave.sav" ]] || e2e_fail "entering the shop wrote no autosave.sav"
  e2e_move 1200 120
  e2e_rest 0.5
  e2e_shot "$p-shop"

  # The journal's investigations: the key, the witness's word and the shop.
  e2e_key Escape
  e2e_wait_log "journal: 1 APPSCRIPTENTER" 20
  e2e_click 1194 210
  e2e_wait_log "investigations: 3 notes" 20
  e2e_move 1200 120
  e2e_shot "$p-investigations"
  e2e_click 1194 594
  e2e_wait_log "collectibles: 1 APPSCRIPTENTER" 20
  e2e_shot "$p-collectibles"
  e2e_key Escape
  e2e_wait_log "shop: 1 APPSCRIPTENTER" 20 2

  # The dressing room's battle, won with three attacks.
  e2e_click 1130 350
  e2e_wait_log "dressings: 1 APPSCRIPTENTER" 60
  e2e_move 1200 120
  e2e_shot "$p-dressings"
  local target
  for target in "620 75" "508 75" "396 75"; do
    # shellcheck disable=SC2086
    e2e_click $target
    e2e_rest 0.5
  done
  e2e_wait_log "dressings: won" 20
  e2e_shot "$p-won"
  e2e_wait_log "credits: loaded" 60
  e2e_move 1200 120
  e2e_shot "$p-credits"
  e2e_quit_confirmed "FROM MENU" 20
  e2e_expect_clean_exit
  grep -q "Silver Lamp Key" "$SETTINGS_FILE" || e2e_fail "the key found is not among the collectibles kept in the settings"
}
