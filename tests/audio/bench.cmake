# A timing program, not a test: Opus decode speed in multiples of real time.
add_executable(opus_decode_bench ${CMAKE_CURRENT_LIST_DIR}/bench/opus_decode_bench.cpp)
target_link_libraries(opus_decode_bench PRIVATE quorril_audio PkgConfig::OPUS)
