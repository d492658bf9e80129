#pragma once
// The eight FTDI functions the bridge calls, bound at run time from the vendor's libraries
// (D2XX and LibFT4222), and where those libraries are looked for.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynlib.h"

#if defined(_WIN32) && !defined(_WIN64)
#define TAV_FTCALL __stdcall
#else
#define TAV_FTCALL
#endif

namespace tav {

// Both libraries return a status whose 0 means success. Read as 32 bits: FT_STATUS is wider on
// some platforms, but its value always fits.
using FtStatus = std::uint32_t;

struct Ft4222Api {
    // D2XX
    FtStatus(TAV_FTCALL* ftOpenEx)(void* arg, unsigned long flags, void** handle) = nullptr;
    FtStatus(TAV_FTCALL* ftSetTimeouts)(void* h, unsigned long readMs,
                                        unsigned long writeMs) = nullptr;
    FtStatus(TAV_FTCALL* ftSetLatencyTimer)(void* h, unsigned char ms) = nullptr;
    FtStatus(TAV_FTCALL* ftClose)(void* h) = nullptr;
    // LibFT4222
    FtStatus(TAV_FTCALL* fT4222SpiMasterInit)(void* h, int ioLine, int clockDiv, int cpol, int cpha,
                                              unsigned char ssoMap) = nullptr;
    FtStatus(TAV_FTCALL* fT4222SetClock)(void* h, int clock) = nullptr;
    FtStatus(TAV_FTCALL* fT4222SpiMasterSingleRead)(void* h, unsigned char* buf,
                                                    unsigned short size, unsigned short* got,
                                                    int endTransaction) = nullptr;
    FtStatus(TAV_FTCALL* fT4222UnInitialize)(void* h) = nullptr;

    // Kept loaded for as long as the functions above are used.
    std::shared_ptr<platform::DynLib> ft4222Lib;
    std::shared_ptr<platform::DynLib> d2xxLib;
};

// Paths or bare names to try, best first. An empty `d2xx` list means the D2XX functions come
// from the LibFT4222 library itself (FTDI's Linux build carries both).
struct FtLibraryPlan {
    std::vector<std::string> ft4222;
    std::vector<std::string> d2xx;
};

// The operator's path when set, then the program's folder, then the system's search by name.
// Never the temporary folder: any local user can plant a library there.
FtLibraryPlan ftLibraryPlan(const std::string& configured, const std::string& exeDir, bool windows);

// First candidate that loads and has every function wins. Nothing when none does, with the
// reasons in `error` and, when `tried` is given, every candidate tried appended to it.
std::optional<Ft4222Api> loadFt4222Api(const FtLibraryPlan& plan, std::string& error,
                                       std::vector<std::string>* tried = nullptr);

}  // namespace tav
