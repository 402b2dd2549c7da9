#pragma once
// The waits and counts of the light-source device link. The worker's loop runs by them, and
// the module bounds each of its waits for the worker by the same numbers, so a change of the
// loop moves the bounds with it. Only tests shorten the waits.
#include <chrono>

struct DeviceTimings {
    // The handshake: up to kAttempts attempts, each of up to kPingsPerAttempt pings (one read
    // time-out each) and a pause before the next attempt; all pings of one attempt answered
    // find the controller.
    static constexpr int kAttempts = 5;
    static constexpr int kPingsPerAttempt = 3;
    // What the module allows, in read time-outs, for opening the port and reading the
    // parameter list after the attempts.
    static constexpr int kTableReads = 10;
    // Added to every bound of the module (thread start, scheduling).
    static constexpr std::chrono::milliseconds kSlack{3000};

    std::chrono::milliseconds readTimeout{1000};  // total time of one read request
    int patientTries = 5;                          // acknowledge reads of a patient wait
    std::chrono::milliseconds pollPause{1000};     // between two polls of the values
    std::chrono::milliseconds attemptPause{1000};  // between two connection attempts

    // The exchanges of one poll cycle: a pending write and a value request, each with its
    // patient wait and one reply time-out.
    std::chrono::milliseconds ExchangesBound() const { return 2 * (patientTries + 1) * readTimeout; }

    // The module's waits for the worker.
    // From the start to the polling worker (or its end): every attempt with its pings and a
    // pause, then opening and the parameter list.
    std::chrono::milliseconds ConnectBound() const
    {
        return kAttempts * (kPingsPerAttempt * readTimeout + attemptPause) + kTableReads * readTimeout + kSlack;
    }
    // From a stop to the worker's end: the exchanges under way.
    std::chrono::milliseconds StopBound() const { return ExchangesBound() + kSlack; }
    // One whole poll cycle (a write taken, a poll answered): the pause and the exchanges.
    std::chrono::milliseconds CycleBound() const { return pollPause + ExchangesBound() + kSlack; }
};
