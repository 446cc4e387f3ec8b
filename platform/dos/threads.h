// Threads and event semaphores of the Control Program.
//
// Threads are host threads. DosKillThread cannot end a host thread from
// outside safely, so it is cooperative: it marks the thread, which ends at
// its next DosThreadKillPending() check (a fill loop checks before every
// object), and answers at once; DosWaitThread then waits for the end.
// Event semaphores are private to the process: posted until reset, with a
// post count.
#pragma once

#include "os2def.h"

using TID = ULONG;
using HEV = ULONG;
using PFNTHREAD = void (*)(ULONG argument);

inline constexpr ULONG DCWW_WAIT = 0;
inline constexpr ULONG DCWW_NOWAIT = 1;
inline constexpr ULONG SEM_INDEFINITE_WAIT = 0xFFFFFFFF;
inline constexpr ULONG SEM_IMMEDIATE_RETURN = 0;

inline constexpr APIRET ERROR_INVALID_THREADID = 309;
inline constexpr APIRET ERROR_THREAD_NOT_TERMINATED = 294;
inline constexpr APIRET ERROR_ALREADY_POSTED = 299;
inline constexpr APIRET ERROR_ALREADY_RESET = 300;
inline constexpr APIRET ERROR_SEM_BUSY = 301;

// The argument is passed as given (a pointer fits: ULONG here carries
// pointers through DosCreateThreadPointer below).
APIRET DosCreateThread(TID* tid, PFNTHREAD function, ULONG argument, ULONG flags, ULONG stackSize);
// The same with a pointer argument (OS/2's ULONG is a pointer's width there).
using PFNTHREADPOINTER = void (*)(void* argument);
APIRET DosCreateThreadPointer(TID* tid, PFNTHREADPOINTER function, void* argument, ULONG stackSize);
// DCWW_WAIT: until it ends; DCWW_NOWAIT: ERROR_THREAD_NOT_TERMINATED while it runs.
APIRET DosWaitThread(TID* tid, ULONG option);
APIRET DosKillThread(TID tid);
// On a thread of DosCreateThread: whether DosKillThread was asked for it.
bool DosThreadKillPending();

APIRET DosCreateEventSem(PCSZ name, HEV* event, ULONG attributes, BOOL posted);
APIRET DosPostEventSem(HEV event);
APIRET DosResetEventSem(HEV event, ULONG* postCount);
APIRET DosWaitEventSem(HEV event, ULONG timeoutMilliseconds);
APIRET DosQueryEventSem(HEV event, ULONG* postCount);
APIRET DosCloseEventSem(HEV event);
