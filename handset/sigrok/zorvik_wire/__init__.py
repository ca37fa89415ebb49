# sigrok protocol decoder for the flash LED driver chip's pulse-count wire (GPIO 159).

'''
The flash LED driver chip on one GPIO line, as the chip sees the line.

The chip counts rising edges. A burst is latched once the line has stayed
high for 500 µs after its last rising edge: the first latched burst is a
register address, the next one that register's data. A line held low for
more than 500 µs shuts the chip down and clears its registers.

Register 20 sets the high nibble of the brightness code to 15 - data (data
0..15), register 17 the low nibble to 16 - data (data 1..16), register 19
with data 4 enables the LED. A low pulse under 2 µs, a high gap over 100 µs
inside a burst, data out of a register's range and a register above 31 are
protocol violations. A hold with no rising edge before it latches nothing.

Rows: the pulses of each burst, numbered; the trains with their pulse
counts, latches and shutdowns; the register writes (address and data
paired, with what they set); the LED's state and brightness code as the
chip derives them; the violations.

The line's level in the first sample is taken as its level before the
capture: a line that starts high powers the chip, one that starts low does
not. The chip's timing limits are options; their defaults are the chip's.
'''

from .pd import Decoder
