"""Threads and Ctrl-C: the computation runs without the interpreter's lock,
two threads may evaluate at once, and an interruption lands within a second
with nothing left running."""

import os
import signal
import threading
import time

import pytest

import vialpolicy

LONG = (365, 20000, 3000, 10, 96, 8)  # a few seconds on one worker


def test_two_threads_at_once_give_the_results_of_one():
    alone = [vialpolicy.evaluate(52, 2000, 150, 20, 96, 10), vialpolicy.evaluate(20, 150, 20, 10, 16, 2)]
    results = [None, None]

    def evaluate(k, parameters):
        results[k] = vialpolicy.evaluate(*parameters, threads=1)

    threads = [threading.Thread(target=evaluate, args=(0, (52, 2000, 150, 20, 96, 10))),
               threading.Thread(target=evaluate, args=(1, (20, 150, 20, 10, 16, 2)))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for one, other in zip(alone, results):
        assert one.expected_vaccinations.tobytes() == other.expected_vaccinations.tobytes()
        assert one.close_threshold.tobytes() == other.close_threshold.tobytes()


def test_the_interpreter_runs_while_an_evaluation_computes():
    counted = []
    done = threading.Event()

    def count():
        while not done.is_set():
            counted.append(1)
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    vialpolicy.evaluate(365, 20000, 1000, 10, 96, 8, threads=1)
    done.set()
    counter.join()
    # The evaluation takes about a second; a held lock would leave the
    # counter at a tick or two, however loaded the machine.
    assert len(counted) >= 20


def interrupt_after(seconds):
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(seconds, send)
    timer.start()
    return timer, sent


class InterruptDuringInduction:
    """A progress callable that sends Ctrl-C a moment after the induction has
    begun its sessions (the preparation before it, a few tenths of a second
    for the long run, is not interrupted)."""

    def __init__(self):
        self.timer = None
        self.sent = []

    def __call__(self, fraction):
        if fraction > 0.0 and self.timer is None:
            self.timer, self.sent = interrupt_after(0.2)


@pytest.mark.parametrize("threads", [1, 2])
def test_ctrl_c_interrupts_within_a_second(threads):
    interrupt = InterruptDuringInduction()
    with pytest.raises(KeyboardInterrupt):
        vialpolicy.evaluate(*LONG, threads=threads, progress=interrupt)
    landed = time.monotonic()
    interrupt.timer.join()
    assert interrupt.sent and landed - interrupt.sent[0] < 1.0
    # Nothing is left running: the next evaluation has the machine to itself
    # and gives the same bytes as ever.
    small = vialpolicy.evaluate(20, 150, 20, 10, 16, 2)
    assert small.optimal_vaccinations == vialpolicy.evaluate(20, 150, 20, 10, 16, 2, threads=1).optimal_vaccinations


def test_ctrl_c_interrupts_a_sweep():
    import pandas as pd
    grid = pd.DataFrame([LONG] * 4, columns=list(vialpolicy.GRID_COLUMNS))
    # The sweep's fraction is that of the scenarios done: the signal goes
    # out after a while, when the first scenarios are well into their
    # sessions.
    timer, sent = interrupt_after(1.5)
    with pytest.raises(KeyboardInterrupt):
        vialpolicy.sweep(grid, jobs=2)
    landed = time.monotonic()
    timer.join()
    assert landed - sent[0] < 1.0


def test_an_exception_from_the_progress_callable_stops_the_run():
    class Enough(Exception):
        pass

    def progress(fraction):
        if fraction > 0.0:
            raise Enough()

    started = time.monotonic()
    with pytest.raises(Enough):
        vialpolicy.evaluate(*LONG, threads=1, progress=progress)
    assert time.monotonic() - started < 5.0
