// A night with real signals, for the waterfall: three bands of 16-bit I/Q and
// one real file, with carriers, keying, a drift, a burst and noise.
#pragma once

#include <string>

namespace kalimber::sample {

// Writes into folder (which must exist), each file at 24576 frames a second:
// a1.wav to a4.wav at 7.1 MHz from 22:00:00 on 2026-11-28, 30 s each and
// chained, holding a steady carrier at -6 kHz, a keyed one at +2 kHz, a slow
// drift from -9 to +9 kHz over the two minutes and a burst at 22:01:15;
// b1.wav to b3.wav at 14.2 MHz from 22:00:20 with a 10 s gap before b3.wav,
// two carriers; c1.wav at 3.6 MHz, one channel (a real signal) for a minute,
// a keyed tone at 3 kHz. Noise under all of them. False on any failure.
bool WriteSignalSession(const std::string& folder);

}  // namespace kalimber::sample
