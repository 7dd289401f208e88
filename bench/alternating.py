"""Runs benchmark commands in turn, round after round, and gives each one's median wall time.

Alternating keeps a change in the machine's load from falling on one command alone."""
import statistics
import subprocess
import time


def alternating_medians(commands, runs):
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            start = time.perf_counter()
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            times[name].append(time.perf_counter() - start)
    return {name: statistics.median(taken) for name, taken in times.items()}
