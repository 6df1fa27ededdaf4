#!/usr/bin/python3
"""Trains one of the built-in face networks. Run it again with the same arguments to resume."""

import argparse
import copy
import multiprocessing
import time
from collections import deque
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

import cv2
import numpy as np
import torch
import torch.nn.functional as F

from boxes import centres
from calibration import calibrated, hold_out
from network import CLASSES, Network, as_batch
from optimiser import Muon
from photos import read_split
from samples import IGNORED, RECIPES, Sampler

PEAK_RATE = 3e-3
WEIGHT_DECAY = 0.05
WARM_UP_STEPS = 200
CHECKPOINT_STEPS = 500
PREFETCHED_BATCHES = 4
HARD_WINDOWS = 4000  # how many of the latest false alarms are remembered
HARD_SCORE = 0.1
FALSE_ALARM_WEIGHT = 4.0

sampler = None  # inherited by the process that draws the batches


def draw_batch(step, hard_windows):
    return sampler.batch(step, hard_windows)


def learning_rate(step, steps):
    return PEAK_RATE * min((step + 1) / WARM_UP_STEPS, 1, (1 - step / steps) / 0.65)


class Trainer:
    def __init__(self, index, seed):
        torch.manual_seed(seed)
        self.seed, self.step = seed, 0
        self.network = Network(index).to(memory_format=torch.channels_last).train()
        self.initialise_heads()
        kernels = [c.conv.weight for c in self.network.convolutions.values()
                   if c.norm and c.conv.groups == 1]
        others = [p for p in self.network.parameters() if all(p is not k for k in kernels)]
        self.optimisers = [
            Muon(kernels, WEIGHT_DECAY),
            torch.optim.AdamW([{"params": [p for p in others if p.dim() > 1]},
                               {"params": [p for p in others if p.dim() == 1], "weight_decay": 0}],
                              betas=(0.9, 0.99), weight_decay=WEIGHT_DECAY)]
        self.average = copy.deepcopy(self.network).eval()  # over the last steps; this is exported
        self.hard_windows = deque(maxlen=HARD_WINDOWS)

    @torch.no_grad()
    def initialise_heads(self):
        for convolution in self.network.convolutions.values():
            if not convolution.norm:
                convolution.conv.weight.mul_(0.1)
                convolution.conv.bias.zero_()
        for head in self.network.score_heads():
            head.bias[::CLASSES] = 7  # nearly every prior is background

    def learn(self, batch, rate):
        images, *targets, tiles = batch
        labels, offsets, located, clear = map(torch.from_numpy, targets)
        with torch.autocast("cpu", torch.bfloat16):
            predicted, logits = self.network(as_batch(images))
        log_scores = logits.float().transpose(1, 2).contiguous().log_softmax(1)
        losses = F.nll_loss(log_scores, labels, ignore_index=IGNORED, reduction="none")
        # A second box beside a face is suppressed by the pipeline; one on nothing is reported.
        losses = losses * torch.where(clear & (labels == 0), FALSE_ALARM_WEIGHT, 1.0)
        class_loss = losses.sum() / (labels > 0).sum().clamp(min=1)
        box_loss = F.smooth_l1_loss(predicted[located].float(), offsets[located], beta=0.5,
                                    reduction="sum") / located.sum().clamp(min=1)

        self.network.zero_grad(set_to_none=True)
        (class_loss + 0.4 * box_loss).backward()
        for optimiser in self.optimisers:
            for group in optimiser.param_groups:
                group["lr"] = rate
            optimiser.step()
        self.step += 1
        if self.step % 10 == 0:
            self.update_average()
        self.remember_false_alarms((1 - log_scores.detach()[:, 0].exp()) * clear, tiles)
        return class_loss.item(), box_loss.item()

    @torch.no_grad()
    def update_average(self):
        weight = max(0.02, min(1, 100 / self.step))
        for mean, value in zip(self.average.state_dict().values(),
                               self.network.state_dict().values()):
            if mean.is_floating_point():
                mean.lerp_(value, weight)

    def remember_false_alarms(self, scores, tiles):
        for score, prior, sample in zip(*(t.tolist() for t in scores.max(1)), tiles):
            if score > HARD_SCORE:
                point = centres(self.network.priors[prior]) * self.network.side
                tile = min(sample, key=lambda tile: abs(centres(tile.place) - point).sum())
                self.hard_windows.append(tile.window)

    def choose_hard_windows(self, count):
        if not self.hard_windows:
            return []
        rng = np.random.default_rng([self.seed, self.step, 1])
        return [self.hard_windows[i] for i in rng.integers(len(self.hard_windows), size=count)]

    def stateful_parts(self):
        return [self.network, self.average, *self.optimisers]

    def save(self, path):
        partial = path.with_suffix(".partial")
        torch.save((self.step, self.hard_windows,
                    [part.state_dict() for part in self.stateful_parts()]), partial)
        partial.replace(path)

    def load(self, path):
        self.step, self.hard_windows, states = torch.load(path)
        for part, state in zip(self.stateful_parts(), states):
            part.load_state_dict(state)


def main():
    global sampler
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("network", type=int, choices=range(len(RECIPES)))
    parser.add_argument("data", type=Path, help="folder with train.tsv and train-*.tar")
    parser.add_argument("output", type=Path, help="folder for the checkpoint and the weights")
    parser.add_argument("--steps", type=int, help="length of the schedule")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--threads", type=int, default=1)
    arguments = parser.parse_args()
    torch.set_num_threads(arguments.threads)
    cv2.setNumThreads(0)

    recipe = RECIPES[arguments.network]
    steps = arguments.steps or recipe.steps
    trainer = Trainer(arguments.network, arguments.seed)
    arguments.output.mkdir(parents=True, exist_ok=True)
    checkpoint = arguments.output / f"network{arguments.network}.checkpoint"
    if checkpoint.exists():
        trainer.load(checkpoint)
    photos, held_out = hold_out(read_split(arguments.data, "train", trainer.network.channels))
    sampler = Sampler(photos, trainer.network, recipe, arguments.seed)

    with ProcessPoolExecutor(1, multiprocessing.get_context("fork")) as drawer:
        batches, losses, started = deque(), [], time.monotonic()
        while trainer.step < steps:
            while len(batches) < PREFETCHED_BATCHES:
                batches.append(drawer.submit(draw_batch, trainer.step + len(batches),
                                             trainer.choose_hard_windows(16)))
            losses.append(trainer.learn(batches.popleft().result(),
                                        learning_rate(trainer.step, steps)))
            if trainer.step % CHECKPOINT_STEPS == 0 or trainer.step == steps:
                trainer.save(checkpoint)
                class_loss, box_loss = np.mean(losses, 0)
                print(f"step {trainer.step} of {steps}: class loss {class_loss:.3f}, "
                      f"box loss {box_loss:.3f}, "
                      f"{len(losses) / (time.monotonic() - started):.1f} steps/s", flush=True)
                losses, started = [], time.monotonic()

    network = calibrated(trainer.average, held_out, recipe)
    network.export(checkpoint.with_suffix(".weights"))


if __name__ == "__main__":
    main()
