"""Sets a trained network's operating point.

The engine's score threshold is fixed, so the trade between finding faces and raising false alarms
has to be made in the weights: by one number added to the bias of every background score.
"""

import copy

import cv2
import numpy as np
import torch

from augment import stretch
from network import CLASSES, as_batch
from samples import CROP_SIDE


def hold_out(photos):
    """Splits off every eighth face-free photograph; on pictures it has seen a network errs less."""
    held = set([i for i, photo in enumerate(photos) if len(photo.faces) == 0][::8])
    return ([photo for i, photo in enumerate(photos) if i not in held],
            [photo for i, photo in enumerate(photos) if i in held])


def views(photo, network):
    """The photograph as the tracker would hand it over, in all eight mirrorings and turns."""
    pixels = cv2.resize(photo.pixels, (CROP_SIDE, CROP_SIDE), interpolation=cv2.INTER_NEAREST_EXACT)
    pixels = stretch(pixels)[..., None] if network.channels == 1 else pixels
    border = (network.side - CROP_SIDE) // 2
    pixels = np.pad(pixels, ((border, border), (border, border), (0, 0)))
    return np.stack([np.rot90(view, turns) for view in (pixels, pixels[:, ::-1])
                     for turns in range(4)])


@torch.no_grad()
def calibrated(network, face_free_photos, false_alarm_rate):
    """A copy of the network that reports a face in that share of the photographs' views."""
    threshold = network.detection.values["Score"][0]
    silencing_shifts = []
    for photo in face_free_photos:
        logits = network(as_batch(views(photo, network)))[1]
        odds = (logits[..., 1:] - logits[..., :1]).double().exp()
        # The background's weight at which the best face class of a prior scores the threshold.
        background = odds.amax(2) / threshold - odds.sum(2)
        silencing_shifts += background.amax(1).clamp(min=1e-9).log().tolist()
    shift = float(np.quantile(silencing_shifts, 1 - false_alarm_rate))
    print(f"background scores shifted by {shift:.2f}", flush=True)

    network = copy.deepcopy(network)
    for head in network.score_heads():
        head.bias[::CLASSES] += shift
    return network
