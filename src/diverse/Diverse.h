#pragma once
// Small routines several parts of the program share.
