#pragma once

#include "OnDemandLibrary.h"

#include <archive.h>
#include <archive_entry.h>

// The functions of libarchive the program calls.
#define QUORRIL_LIBARCHIVE_FUNCTIONS(F)                                                                                \
    F(archive_read_new)                                                                                                \
    F(archive_read_free)                                                                                               \
    F(archive_read_support_format_zip)                                                                                 \
    F(archive_read_open_filename)                                                                                      \
    F(archive_read_next_header)                                                                                        \
    F(archive_read_data_block)                                                                                         \
    F(archive_write_disk_new)                                                                                          \
    F(archive_write_disk_set_options)                                                                                  \
    F(archive_write_header)                                                                                            \
    F(archive_write_data_block)                                                                                        \
    F(archive_write_finish_entry)                                                                                      \
    F(archive_write_close)                                                                                             \
    F(archive_write_free)                                                                                              \
    F(archive_entry_pathname)                                                                                          \
    F(archive_entry_filetype)                                                                                          \
    F(archive_entry_hardlink)                                                                                          \
    F(archive_entry_symlink)                                                                                           \
    F(archive_entry_size_is_set)                                                                                       \
    F(archive_entry_size)                                                                                              \
    F(archive_entry_perm)                                                                                              \
    F(archive_entry_set_perm)                                                                                          \
    F(archive_entry_set_uid)                                                                                           \
    F(archive_entry_set_gid)                                                                                           \
    F(archive_entry_set_pathname)

namespace quorril {

// libarchive, opened when the first update package is unpacked.
struct LibArchive {
    QUORRIL_LIBARCHIVE_FUNCTIONS(QUORRIL_ONDEMAND_DECLARE)

    // The functions, or null when libarchive cannot be opened or lacks one of them.
    static const LibArchive *functions();
};

} // namespace quorril
