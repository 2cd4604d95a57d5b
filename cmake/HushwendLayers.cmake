# The folders of Quorril/ from the bottom of the program to the top. A folder
# may include, import and link only itself and the folders before it, so
# dependencies point one way and no cycle can form. tests/architecture checks
# the sources and the links against this list; Quorril/CMakeLists.txt builds
# the folders in this order. Folders that do not exist yet are allowed here.
set(HUSHWEND_LAYERS
  # ground
  foundation platform l10n common ui
  # shared services
  characters service audio
  conversation
  # features, lower to higher
  meditation music conversation_ui fortune reminders update pet
  # the shell: delegate, tray, factory, adapters, main
  app)

# The features. A feature uses no other feature: a piece that two of them
# need belongs in a layer below both. The pairs listed after them are the
# uses that stand today, each to be moved down, and the only ones allowed.
set(HUSHWEND_FEATURES meditation music conversation_ui fortune reminders update pet)
set(HUSHWEND_FEATURE_USES_PENDING
  # the reminders the bubble shows
  pet>reminders)
