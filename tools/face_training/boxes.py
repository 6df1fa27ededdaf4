"""Box arithmetic. A box is a row of left, top, right, bottom."""

import numpy as np

CENTRE_VARIANCE = 0.1
SIZE_VARIANCE = 0.2


def sizes(boxes):
    return boxes[..., 2:] - boxes[..., :2]


def centres(boxes):
    return (boxes[..., 2:] + boxes[..., :2]) / 2


def areas(boxes):
    return (boxes[..., 2] - boxes[..., 0]) * (boxes[..., 3] - boxes[..., 1])


def around(centre, size):
    return np.concatenate([centre - size / 2, centre + size / 2], -1)


def overlaps(a, b):
    """Intersection over union of every box of a (rows) with every box of b (columns)."""
    a, b = a[:, None], b[None]
    width = np.minimum(a[..., 2], b[..., 2]) - np.maximum(a[..., 0], b[..., 0])
    height = np.minimum(a[..., 3], b[..., 3]) - np.maximum(a[..., 1], b[..., 1])
    common = np.maximum(width, 0) * np.maximum(height, 0)
    return common / (areas(a) + areas(b) - common)


def encode(boxes, priors):
    return np.concatenate([(centres(boxes) - centres(priors)) / sizes(priors) / CENTRE_VARIANCE,
                           np.log(sizes(boxes) / sizes(priors)) / SIZE_VARIANCE], -1)


def decode(offsets, priors):
    return around(centres(priors) + offsets[:, :2] * CENTRE_VARIANCE * sizes(priors),
                  np.exp(offsets[:, 2:] * SIZE_VARIANCE) * sizes(priors))
