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
from samples import CROP_SIDE, object_crop

OBJECTS_A_PHOTO = 8


def hold_out(photos):
    """Splits off every eighth face-free photograph; on pictures it has seen a network errs less."""
    held = set([i for i, photo in enumerate(photos) if len(photo.faces) == 0][::8])
    return ([photo for i, photo in enumerate(photos) if i not in held],
            [photo for i, photo in enumerate(photos) if i in held])


def pictures(photos, of_objects):
    """The photographs themselves, or the tracker's crops of objects in them."""
    if not of_objects:
        return [photo.pixels for photo in photos]
    rng = np.random.default_rng(0)
    crops = [(photo, object_crop(rng, photo).astype(int))
             for photo in photos for _ in range(OBJECTS_A_PHOTO)]
    return [photo.pixels[top:bottom, left:right] for photo, (left, top, right, bottom) in crops]


def views(picture, network):
    """The picture as the tracker would hand it over, in all eight mirrorings and turns."""
    pixels = cv2.resize(picture, (CROP_SIDE, CROP_SIDE), interpolation=cv2.INTER_NEAREST_EXACT)
    pixels = stretch(pixels)[..., None] if network.channels == 1 else pixels
    border = (network.side - CROP_SIDE) // 2
    pixels = np.pad(pixels, ((border, border), (border, border), (0, 0)))
    return np.stack([np.rot90(view, turns) for view in (pixels, pixels[:, ::-1])
                     for turns in range(4)])


@torch.no_grad()
def calibrated(network, face_free_photos, recipe):
    """A copy of the network that raises the recipe's share of false alarms."""
    threshold = network.detection.values["Score"][0]
    silencing_shifts = []
    for picture in pictures(face_free_photos, recipe.object_share > 0):
        logits = network(as_batch(views(picture, network)))[1]
        odds = (logits[..., 1:] - logits[..., :1]).double().exp()
        # The background's weight at which the best face class of a prior scores the threshold.
        background = odds.amax(2) / threshold - odds.sum(2)
        silencing_shifts += background.amax(1).clamp(min=1e-9).log().tolist()
    shift = float(np.quantile(silencing_shifts, 1 - recipe.false_alarm_rate))
    print(f"background scores shifted by {shift:.2f}", flush=True)

    network = copy.deepcopy(network)
    for head in network.score_heads():
        head.bias[::CLASSES] += shift
    return network
