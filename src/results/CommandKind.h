#pragma once
// What a command does to its file.

// Link and Clone replace a file by a hard link to, or a clone of, the file
// its group keeps (Target).
enum class TCommandKind { Delete, Move, Copy, Link, Clone };
