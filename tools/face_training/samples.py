"""Draws training samples: windows on the photographs, laid out as the runtime would show them."""

from dataclasses import dataclass

import cv2
import numpy as np

import augment
from augment import log_uniform
from boxes import areas, around, centres, encode, overlaps, sizes

IGNORED = -1  # the class of a box or a prior that the classification loss leaves out
CROP_SIDE = 128  # of the crop that the tracker hands to the engine
PORTRAIT_SOURCES = ("lfw", "ytf")  # centred and frontal, so drawn less often
TURN_SHARES = (0.55, 0.15, 0.15, 0.15)


@dataclass
class Recipe:
    steps: int
    batch: int
    smallest_face: int  # in input pixels; a little below what the pipeline accepts
    crop_share: float  # of the windows on a face, those that are cut as the tracker cuts them
    mosaic_share: float  # of the samples, those made of four windows
    object_share: float  # of the windows on no face, those that the tracker would cut of an object
    false_alarm_rate: float  # on face-free pictures, at the engine's default threshold


RECIPES = [Recipe(39000, 64, 22, 0.6, 0.0, 0.75, 0.002),
           Recipe(21000, 64, 11, 0.4, 0.2, 0.0, 0.02),
           Recipe(27000, 16, 11, 0.35, 0.65, 0.0, 0.02)]


@dataclass
class Window:
    photo: int
    box: np.ndarray  # in the photograph's pixels; may reach beyond it


@dataclass
class Tile:
    """A window as it appears in a sample."""

    window: Window
    place: np.ndarray  # box in the sample's pixels
    turns: int  # quarter turns counter-clockwise


def upright(size, turns):
    return size[::-1] if turns % 2 else size


def object_crop(rng, photo):
    """What the tracker would cut around something that stands out. Without such crops among the
    face-free ones, a network learns that whatever fills the middle is a face."""
    count = 24
    side = log_uniform(rng, 14, 0.7 * photo.size.min())
    targets = np.minimum(side * np.exp(rng.normal(0, 0.3, (count, 2))), photo.size)
    middles = targets / 2 + rng.random((count, 2)) * (photo.size - targets)
    crops = np.clip(around(middles, targets + targets.min(1, keepdims=True)),
                    0, np.tile(photo.size, 2))
    integrals = np.dstack(cv2.integral2(photo.pixels[..., 0], sdepth=cv2.CV_64F))

    def sums(boxes):
        left, top, right, bottom = np.rint(boxes).astype(int).T
        totals = (integrals[bottom, right] - integrals[top, right] - integrals[bottom, left]
                  + integrals[top, left])
        return np.vstack([(right - left) * (bottom - top), totals.T])

    def statistics(pixels, values, squares):
        mean = values / np.maximum(pixels, 1)
        return mean, np.sqrt(np.maximum(squares / np.maximum(pixels, 1) - mean ** 2, 0))

    inside = sums(around(middles, targets))
    mean, spread = statistics(*inside)
    outer_mean, outer_spread = statistics(*(sums(crops) - inside))
    return crops[np.argmax(abs(mean - outer_mean) + spread - outer_spread)]


def match(priors, boxes, classes):
    """For each prior: its class, its offsets to its face, whether those offsets are to be learnt,
    and whether it lies clear of every face."""
    labels = np.zeros(len(priors), np.int64)
    offsets = np.zeros((len(priors), 4), np.float32)
    located = np.zeros(len(priors), bool)
    clear = np.ones(len(priors), bool)
    if len(boxes):
        overlap = overlaps(boxes.astype(np.float32), priors)
        labels[overlap.max(0) > 0.25] = IGNORED
        clear = overlap.max(0) < 0.02
        overlap, boxes, classes = (array[classes != IGNORED] for array in (overlap, boxes, classes))
    if len(boxes):
        # The priors are sparse: a face that none of them fits well still gets the best ones.
        overlap /= np.clip(overlap.max(1, keepdims=True) / 0.45, 0.2, 1)
        face, best = overlap.argmax(0), overlap.max(0)
        labels[best > 0.38] = classes[face[best > 0.38]]
        located = best > 0.25
        offsets[located] = encode(boxes[face[located]], priors[located])
    return labels, offsets, located, clear


class Sampler:
    def __init__(self, photos, network, recipe, seed):
        self.photos, self.recipe, self.seed = photos, recipe, seed
        self.side, self.channels, self.priors = network.side, network.channels, network.priors
        self.faces = [(index, face) for index, photo in enumerate(photos) for face in photo.faces
                      for _ in range(1 if photo.source in PORTRAIT_SOURCES else 3)]
        self.scenes = [index for index, photo in enumerate(photos)
                       if photo.source not in PORTRAIT_SOURCES]
        self.empty = [photo for photo in photos if len(photo.faces) + len(photo.ignored) == 0]
        self.rng = None

    def batch(self, step, hard_windows):
        """The batch of a step, which depends on nothing but the arguments and the seed."""
        self.rng = np.random.default_rng([self.seed, step])
        hard_windows = list(hard_windows)
        images, targets, tiles = [], [], []
        for _ in range(self.recipe.batch):
            image = np.zeros((self.side, self.side, self.channels), np.uint8)
            tiles.append([self.choose_tile(place, hard_windows) for place in self.choose_places()])
            boxes, classes = zip(*(self.paint(image, tile) for tile in tiles[-1]))
            images.append(image)
            targets.append(match(self.priors, np.concatenate(boxes) / self.side,
                                 np.concatenate(classes)))
        return (np.stack(images), *map(np.stack, zip(*targets)), tiles)

    def choose_places(self):
        side, choice = self.side, self.rng.random()
        if choice < self.recipe.mosaic_share:
            x, y = self.rng.integers(side * 3 // 8, side * 5 // 8 + 1, 2)
            return np.array([(0, 0, x, y), (x, 0, side, y), (0, y, x, side), (x, y, side, side)])
        # An image that is not square, or smaller than the input, lies between borders of zeros.
        size = np.array([side, side])
        if side > CROP_SIDE and self.rng.random() < 0.35:
            size[:] = CROP_SIDE
        elif self.rng.random() < 0.25:
            size[self.rng.integers(2)] *= self.rng.uniform(0.55, 0.95)
        corner = (side - size) // 2
        return np.concatenate([corner, corner + size])[None]

    def choose_tile(self, place, hard_windows):
        turns = self.rng.choice(4, p=TURN_SHARES)
        return Tile(self.choose_window(upright(sizes(place), turns), hard_windows), place, turns)

    def choose_window(self, size, hard_windows):
        choice = self.rng.random()
        if choice < 0.5:
            is_crop = size.min() >= 96 and self.rng.random() < self.recipe.crop_share
            return self.tracker_crop() if is_crop else self.face_window(size)
        if choice < 0.7 and hard_windows:
            window = hard_windows.pop()
            extent = sizes(window.box) * log_uniform(self.rng, 0.85, 1.18)
            centre = centres(window.box) + self.rng.uniform(-0.1, 0.1, 2) * extent
            whole = self.photos[window.photo].size
            box = around(np.clip(centre, 0, whole), np.clip(extent, 24, whole))
            return Window(window.photo, box)
        if self.recipe.object_share and self.rng.random() < self.recipe.object_share:
            index = self.scenes[self.rng.integers(len(self.scenes))]
            return Window(index, object_crop(self.rng, self.photos[index]))
        return self.scene_window(size)

    def choose_face(self, shown_size):
        """Prefers the faces that have detail enough to be shown at that size."""
        while True:
            index, face = self.faces[self.rng.integers(len(self.faces))]
            if self.rng.random() < (sizes(face).max() / min(0.55 * shown_size, 70)) ** 3:
                return index, face

    def tracker_crop(self):
        """A target that sits loosely on a face, grown by half its smaller side and clipped."""
        index, face = self.choose_face(CROP_SIDE / 2)
        target = sizes(face) * np.exp(self.rng.normal(0.03, 0.18) + self.rng.normal(0, 0.1, 2))
        centre = centres(face) + self.rng.normal(0, 0.15, 2) * target
        centre = np.clip(centre, 0, self.photos[index].size)
        box = around(centre, target + target.min())
        return Window(index, np.clip(box, 0, np.tile(self.photos[index].size, 2)))

    def face_window(self, size):
        shown = log_uniform(self.rng, self.recipe.smallest_face * 1.15, size.min() * 0.95)
        for _ in range(8):  # a small face should come with its surroundings where there are any
            index, face = self.choose_face(shown)
            extent = size * sizes(face).max() / shown * np.exp(self.rng.normal(0, 0.07, 2))
            if (extent < 1.3 * self.photos[index].size).all():
                break
        corner = face[:2] - self.rng.uniform(-0.05, 1.05, 2) * (extent - sizes(face))
        if self.rng.random() < 0.8:
            slack = self.photos[index].size - extent
            corner = np.clip(corner, np.minimum(slack, 0), np.maximum(slack, 0))
        return Window(index, np.concatenate([corner, corner + extent]))

    def scene_window(self, size):
        index = self.scenes[self.rng.integers(len(self.scenes))]
        whole = self.photos[index].size
        extent = size * (whole / size).min() * min(1, log_uniform(self.rng, 0.22, 1.7))
        extent = np.minimum(extent * np.exp(self.rng.normal(0, 0.15, 2)), whole)
        corner = self.rng.random(2) * (whole - extent)
        return Window(index, np.concatenate([corner, corner + extent]))

    def paint(self, image, tile):
        """Draws a tile, and returns the boxes and classes of the faces on it."""
        rng, photo = self.rng, self.photos[tile.window.photo]
        size = upright(sizes(tile.place), tile.turns)
        pixels, boxes, inside = self.sample(photo, tile.window.box, size)

        clipped = np.clip(boxes, np.tile(inside[:2], 2), np.tile(inside[2:], 2))
        visible = areas(clipped) / areas(boxes)
        usable = (visible > 0.6) & (sizes(boxes).max(1) >= self.recipe.smallest_face)
        usable[len(photo.faces):] = False
        # A few pixels blown up are a blob, and would teach that blobs are faces.
        usable[:len(photo.faces)] &= (sizes(boxes[:len(photo.faces)]).max(1)
                                      < 0.2 * sizes(photo.faces).max(1) ** 2)
        smallest = sizes(boxes[usable]).max(1).min(initial=self.side)

        if not visible.any() and self.recipe.object_share and rng.random() < 0.25:
            donor = self.empty[rng.integers(len(self.empty))]
            left, top, right, bottom = object_crop(rng, donor).astype(int)
            augment.implant(rng, pixels, donor.pixels[top:bottom, left:right])
        if rng.random() < 0.3 and smallest > 24:
            box = (rng.choice(boxes[usable]) if usable.any()
                   else around(rng.uniform(0.3, 0.7, 2) * size, size / 2))
            augment.cover(rng, pixels, box, self.empty[rng.integers(len(self.empty))].pixels)
        if smallest > 24:
            pixels = augment.soften(rng, pixels)
        left, top, right, bottom = inside
        shown = augment.relight(rng, pixels[top:bottom, left:right])
        pixels = np.zeros_like(pixels)
        pixels[top:bottom, left:right] = augment.stretch(shown) if self.channels == 1 else shown

        for _ in range(tile.turns):
            width = pixels.shape[1]
            boxes = boxes[:, [1, 2, 3, 0]] * (1, -1, 1, -1) + (0, width, 0, width)
            pixels = cv2.rotate(pixels, cv2.ROTATE_90_COUNTERCLOCKWISE)
        left, top, right, bottom = tile.place
        image[top:bottom, left:right] = np.atleast_3d(pixels)
        classes = np.where(usable, 1 + tile.turns, IGNORED)
        return (boxes + (left, top, left, top))[visible > 0.2], classes[visible > 0.2]

    def sample(self, photo, window, size):
        """The window mirrored, tilted and resampled; its boxes; the part that the photo covers."""
        rng = self.rng
        scale = size / sizes(window) * (rng.choice((-1, 1)), 1)
        tilt = np.radians(np.clip(rng.normal(0, rng.choice((0, 8, 20))), -38, 38))
        cos, sin = np.cos(tilt), np.sin(tilt)
        linear = scale[:, None] * np.array([[cos, -sin], [sin, cos]])
        shift = size / 2 - linear @ centres(window)
        # OpenCV counts from the centres of pixels, the boxes from their corners.
        warp = np.column_stack([linear, shift + linear.sum(1) / 2 - 0.5])
        method = cv2.INTER_NEAREST if rng.random() < 0.65 else cv2.INTER_LINEAR
        pixels = cv2.warpAffine(photo.pixels, warp, tuple(map(int, size)), flags=method,
                                borderMode=cv2.BORDER_REPLICATE)

        boxes = np.concatenate([photo.faces, photo.ignored])
        # A head is nearer to an ellipse than to a rectangle, so tilting barely grows its box.
        boxes = around(centres(boxes) @ linear.T + shift,
                       np.sqrt(sizes(boxes) ** 2 @ linear.T ** 2))
        inside = around(size / 2 + (photo.size / 2 - centres(window)) * scale,
                        photo.size * abs(scale))
        inside = np.concatenate([np.clip(inside[:2], 0, size - 2), np.clip(inside[2:], 2, size)])
        return pixels, boxes, np.rint(inside).astype(int)
