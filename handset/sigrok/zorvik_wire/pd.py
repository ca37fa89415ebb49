# The flash LED driver chip's pulse-count wire, decoded with the chip's own rules and limits.

import sigrokdecode as srd

REGISTER_COUNT = 32
NS_PER_S = 1000000000

(ANN_PULSE, ANN_TRAIN, ANN_LATCH, ANN_SHUTDOWN, ANN_WRITE, ANN_LED,
 ANN_SHORT_LOW, ANN_LONG_GAP, ANN_BAD_DATA, ANN_BAD_REGISTER) = range(10)


class SamplerateError(Exception):
    pass


def plural(n, word):
    return '%d %s%s' % (n, word, '' if n == 1 else 's')


class Decoder(srd.Decoder):
    api_version = 3
    id = 'zorvik_wire'
    name = 'Zorvik wire'
    longname = 'Flash LED driver pulse-count wire'
    desc = 'Pulse-count register writes to a flash LED driver chip on one GPIO line.'
    license = 'unknown'
    inputs = ['logic']
    outputs = []
    tags = ['IC', 'Lighting']
    channels = (
        {'id': 'line', 'name': 'Line', 'desc': 'GPIO line to the LED driver chip'},
    )
    options = (
        {'id': 'latch_us', 'desc': 'High hold that latches a burst (µs)', 'default': 500.0},
        {'id': 'shutdown_us', 'desc': 'Low time beyond which the chip shuts down (µs)',
         'default': 500.0},
        {'id': 'min_low_us', 'desc': 'Shortest low pulse the chip takes (µs)', 'default': 2.0},
        {'id': 'max_gap_us', 'desc': 'Longest high gap inside a burst (µs)', 'default': 100.0},
    )
    annotations = (
        ('pulse', 'Pulse'),
        ('train', 'Train'),
        ('latch', 'Latch'),
        ('shutdown', 'Shutdown'),
        ('write', 'Register write'),
        ('led', 'LED state'),
        ('short-low', 'Low pulse too short'),
        ('long-gap', 'Gap inside a burst too long'),
        ('bad-data', 'Data out of range'),
        ('bad-register', 'Unknown register'),
    )
    annotation_rows = (
        ('pulses', 'Pulses', (ANN_PULSE,)),
        ('trains', 'Trains', (ANN_TRAIN, ANN_LATCH, ANN_SHUTDOWN)),
        ('writes', 'Writes', (ANN_WRITE,)),
        ('led', 'LED', (ANN_LED,)),
        ('violations', 'Violations',
         (ANN_SHORT_LOW, ANN_LONG_GAP, ANN_BAD_DATA, ANN_BAD_REGISTER)),
    )

    def __init__(self):
        self.samplerate = None
        self.reset()

    def reset(self):
        self.line = 0
        self.since = 0          # sample of the last level change
        self.powered = 0        # the line went high since the last shutdown
        self.edges = 0          # rising edges of the burst being counted
        self.burst_start = 0
        self.last_rise = 0
        self.have_address = 0
        self.address = 0
        self.address_start = 0
        self.reg = [-1] * REGISTER_COUNT
        self.led_on = 0
        self.led_code = 0
        self.shown_led = (0, 0)
        self.cause = None       # span of the write or shutdown that may change the LED

    def metadata(self, key, value):
        if key == srd.SRD_CONF_SAMPLERATE:
            self.samplerate = value

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def put_ann(self, ss, es, cls, texts):
        self.put(ss, es, self.out_ann, [cls, texts])

    def us(self, samples):
        return samples * 1e6 / self.samplerate

    def limits(self):
        rate = int(self.samplerate)
        ns = lambda key: int(round(self.options[key] * 1000))
        # Sample counts of "held >= latch" and "held > shutdown"; the two width limits are
        # compared exactly, in ns, where they are used.
        self.latch_samples = max(1, -(-ns('latch_us') * rate // NS_PER_S))
        self.shutdown_samples = ns('shutdown_us') * rate // NS_PER_S + 1
        self.min_low_ns = ns('min_low_us')
        self.max_gap_ns = ns('max_gap_us')
        # Two samples to the shortest low pulse, or pulses go unseen and counts come out wrong.
        if self.min_low_ns > 0 and 2 * NS_PER_S > self.min_low_ns * rate:
            raise SamplerateError('Samplerate %d Hz is too low for %g µs pulses: needs %d Hz.'
                                  % (rate, self.options['min_low_us'],
                                     -(-2 * NS_PER_S // self.min_low_ns)))

    def note_led(self, at):
        # A change is shown under the write or shutdown that made it, ending where it happened.
        ss, es = self.cause if self.cause else (at, at)
        self.cause = None
        state = (self.led_on, self.led_code)
        if state == self.shown_led:
            return
        self.shown_led = state
        if self.led_on:
            texts = ['LED on, code %d' % self.led_code, 'On %d' % self.led_code]
        else:
            texts = ['LED off', 'Off']
        self.put_ann(ss, es, ANN_LED, texts)

    def derive_led(self):
        hi = 15 - self.reg[20] if self.reg[20] >= 0 else 0
        lo = 16 - self.reg[17] if self.reg[17] >= 0 else 0
        self.led_on = 1 if self.powered and self.reg[19] == 4 else 0
        self.led_code = ((hi << 4) | (lo & 15)) if self.led_on else 0

    def clear_registers(self):
        self.reg = [-1] * REGISTER_COUNT
        self.edges = 0
        self.have_address = 0
        self.address = 0

    def write_text(self, a, n):
        if a == 20:
            return 'Register 20 = %d: high nibble %d' % (n, 15 - n)
        if a == 17:
            return 'Register 17 = %d: low nibble %d' % (n, 16 - n)
        if a == 19:
            return 'Register 19 = %d: LED %s' % (n, 'enabled' if n == 4 else 'disabled')
        return 'Register %d = %d' % (a, n)

    def latch(self, at):
        n = self.edges
        self.edges = 0
        self.put_ann(self.burst_start, self.last_rise, ANN_TRAIN,
                     [plural(n, 'pulse'), str(n)])
        if not self.have_address:
            self.have_address = 1
            self.address = n
            self.address_start = self.burst_start
            self.put_ann(self.last_rise, at, ANN_LATCH,
                         ['Latch register %d' % n, 'Register %d' % n, 'R%d' % n])
            return
        self.have_address = 0
        a = self.address
        self.put_ann(self.last_rise, at, ANN_LATCH,
                     ['Latch data %d of register %d' % (n, a), 'Data %d' % n, 'D%d' % n])
        short = 'R%d=%d' % (a, n)
        if a >= REGISTER_COUNT:
            self.put_ann(self.address_start, at, ANN_BAD_REGISTER,
                         ['Unknown register: %d' % a, 'Unknown register', 'Reg'])
            self.put_ann(self.address_start, at, ANN_WRITE,
                         ['Register %d = %d: no such register, ignored' % (a, n), short])
            return
        if a == 20:
            in_range = n <= 15
        elif a == 17:
            in_range = 1 <= n <= 16
        else:
            in_range = True
        if not in_range:
            self.put_ann(self.burst_start, at, ANN_BAD_DATA,
                         ['Data out of range: %d for register %d' % (n, a), 'Bad data %d' % n,
                          'Data'])
            self.put_ann(self.address_start, at, ANN_WRITE,
                         ['Register %d = %d: out of range, ignored' % (a, n), short])
            return
        self.reg[a] = n
        self.cause = (self.address_start, at)
        self.derive_led()
        self.put_ann(self.address_start, at, ANN_WRITE, [self.write_text(a, n), short])

    def shutdown(self, at):
        if self.edges > 0:
            self.put_ann(self.burst_start, self.last_rise, ANN_TRAIN,
                         [plural(self.edges, 'pulse') + ', lost at shutdown',
                          str(self.edges)])
        if self.have_address:
            self.put_ann(self.address_start, at, ANN_WRITE,
                         ['Register %d: no data before shutdown' % self.address,
                          'R%d=?' % self.address])
        self.put_ann(self.since, at, ANN_SHUTDOWN, ['Shutdown', 'Off'])
        self.cause = (self.since, at)
        self.powered = 0
        self.clear_registers()
        self.derive_led()

    def advance(self, now):
        # Latches and shutdowns that have fallen due by sample `now`.
        held = now - self.since
        if self.line and self.edges > 0 and held >= self.latch_samples:
            self.latch(self.since + self.latch_samples)
        if not self.line and self.powered and held >= self.shutdown_samples:
            self.shutdown(self.since + self.shutdown_samples)

    def edge(self, now, level):
        level = 1 if level else 0
        if level == self.line:
            return
        held = now - self.since
        held_scaled = held * NS_PER_S  # held in ns, times the samplerate
        rate = int(self.samplerate)
        if level:
            if self.powered and held_scaled < self.min_low_ns * rate:
                self.put_ann(self.since, now, ANN_SHORT_LOW,
                             ['Short low pulse: %.2f µs, under %g µs'
                              % (self.us(held), self.options['min_low_us']),
                              'Short low %.2f µs' % self.us(held), 'Low'])
            start = self.since if self.powered else now
            if self.edges == 0:
                self.burst_start = start
            self.powered = 1
            self.edges += 1
            self.last_rise = now
            self.put_ann(start, now, ANN_PULSE, [str(self.edges)])
        elif self.edges > 0 and held_scaled > self.max_gap_ns * rate:
            self.put_ann(self.since, now, ANN_LONG_GAP,
                         ['Long gap inside a burst: %.1f µs, over %g µs'
                          % (self.us(held), self.options['max_gap_us']),
                          'Long gap %.1f µs' % self.us(held), 'Gap'])
        self.line = level
        self.since = now
        self.derive_led()

    def decode(self):
        if not self.samplerate:
            raise SamplerateError('Cannot decode without samplerate.')
        self.limits()
        (level,) = self.wait()
        self.line = 1 if level else 0
        self.since = self.samplenum
        self.powered = self.line
        while True:
            conds = [{0: 'e'}]
            if self.line and self.edges > 0:
                due = self.since + self.latch_samples
            elif not self.line and self.powered:
                due = self.since + self.shutdown_samples
            else:
                due = None
            if due is not None:
                # Always at least one sample on, so a wait can never spin in place.
                conds.append({'skip': max(due - self.samplenum, 1)})
            (level,) = self.wait(conds)
            now = self.samplenum
            self.advance(now)
            if self.matched[0]:
                self.edge(now, level)
            self.note_led(now)
