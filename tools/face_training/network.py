"""Builds a trainable network from a layer table, and exports its weights for the runtime."""

import math
import re
from dataclasses import dataclass
from pathlib import Path

import numpy as np
import torch
import torch.nn.functional as F
from torch import nn

from boxes import decode, overlaps

MODELS = Path(__file__).resolve().parents[2] / "face_engine" / "models"
CLASSES = 5  # background, then a face turned by 0, 90, 180 and 270 degrees counter-clockwise


def as_batch(images):
    """Turns an array of images x rows x columns x channels into the networks' input."""
    return torch.from_numpy(images).float().permute(0, 3, 1, 2)


@dataclass
class Layer:
    kind: str
    inputs: list
    output: int
    values: dict  # the table's Name{...} groups, each a list of numbers

    def integer(self, name, default=None):
        return int(self.values[name][0]) if name in self.values else default


def read_table(index):
    layers = []
    for line in (MODELS / f"network{index}.layers").read_text().splitlines():
        line = line.split("//")[0].strip()
        if not line:
            continue
        values = {name: [float(number) for number in numbers.split(",") if number]
                  for name, numbers in re.findall(r"(\w+)\{([^{}]*)\}", line)}
        inputs = [int(blob) for blob in values.pop("From")]
        output = int(values.pop("To")[0])
        layers.append(Layer(re.search(r"(\w+)\(", line)[1], inputs, output, values))
    return layers


def prior_boxes(layer, cells):
    """The priors of a square map as rows of left, top, right, bottom in window units."""
    shapes = []
    for i, side in enumerate(layer.values["MinSizes"]):
        shapes.append((side, side))
        if layer.values.get("MaxSizes"):
            shapes.append((math.sqrt(side * layer.values["MaxSizes"][i]),) * 2)
        for ratio in layer.values.get("Ratios", []):
            root = math.sqrt(ratio)
            shapes += [(side * root, side / root), (side / root, side * root)]
    border = 1 if layer.kind == "interiorPriorBox" else 0
    centres = [(i + 0.5) / cells for i in range(border, cells - border)]
    halves = np.array(shapes) / (2 * layer.integer("Image"))
    return np.array([(x - w, y - h, x + w, y + h)
                     for y in centres for x in centres for w, h in halves], np.float32)


def pool(layer, x):
    """The runtime rounds the output size up by adding a row and a column of zeros."""
    kernel, stride = layer.integer("Kernel"), layer.integer("Stride")
    x = x.float()  # several times faster than pooling in bfloat16
    if layer.kind == "maxPooling":
        # Every pooling follows a rectifier, so the zeros never change a maximum.
        return F.max_pool2d(x, kernel, stride, ceil_mode=True)
    return F.avg_pool2d(x, kernel, stride, ceil_mode=True, divisor_override=kernel * kernel)


class Convolution(nn.Module):
    """A convolution, with a batch normalisation that exists only while training."""

    def __init__(self, layer, channels, normalised):
        super().__init__()
        outputs = layer.integer("Outputs")
        self.conv = nn.Conv2d(channels, outputs, layer.integer("Kernel"), layer.integer("Stride"),
                              layer.integer("Pad"), groups=layer.integer("Groups", 1),
                              bias=not normalised)
        self.norm = nn.BatchNorm2d(outputs) if normalised else None

    def forward(self, x):
        return self.norm(self.conv(x)) if self.norm else self.conv(x)

    def folded(self):
        if not self.norm:
            return self.conv.weight, self.conv.bias
        gain = self.norm.weight / torch.sqrt(self.norm.running_var + self.norm.eps)
        return (self.conv.weight * gain.view(-1, 1, 1, 1),
                self.norm.bias - gain * self.norm.running_mean)


class Network(nn.Module):
    """Maps images (values 0..255) to box offsets and class logits, one row for each prior."""

    def __init__(self, index, normalised=True):
        super().__init__()
        layers = read_table(index)
        self.channels = len(layers[0].values["Means"])
        self.side = next(layer.integer("Image") for layer in layers if "Image" in layer.values)
        self.offset_blob = layers[-1].inputs[0]
        self.logit_blob = next(layer.inputs[0] for layer in layers if layer.kind == "reshape")
        # What follows the concatenations is the loss's work in training, and detect()'s after it.
        self.layers = layers[:[layer.kind for layer in layers].index("reshape")]
        self.detection = layers[-1]

        heads = {layer.inputs[0] for layer in layers if layer.kind == "permute"}
        self.convolutions = nn.ModuleDict()
        channels = {0: self.channels}
        for layer in self.layers[1:]:
            inputs = channels[layer.inputs[0]]
            channels[layer.output] = layer.integer("Outputs", inputs)
            if layer.kind == "convolution":
                self.convolutions[str(layer.output)] = Convolution(
                    layer, inputs, normalised and layer.output not in heads)

        with torch.no_grad():
            blobs = self.eval().run(torch.zeros(1, self.channels, self.side, self.side))
        self.priors = np.concatenate([prior_boxes(layer, blobs[layer.inputs[0]].shape[-1])
                                      for layer in layers if "Image" in layer.values])

    def score_heads(self):
        """The convolutions that give class logits: each is permuted, flattened and concatenated."""
        sources = {layer.output: layer.inputs for layer in self.layers}
        return [self.convolutions[str(sources[sources[blob][0]][0])].conv
                for blob in sources[self.logit_blob]]

    def run(self, images):
        blobs = {}
        for layer in self.layers:
            if "Image" in layer.values or any(blob not in blobs for blob in layer.inputs):
                continue  # the priors are constant
            inputs = [blobs[blob] for blob in layer.inputs] or [images]
            blobs[layer.output] = self.compute(layer, inputs)
        return blobs

    def compute(self, layer, inputs):
        x = inputs[0]
        if layer.kind == "input":
            means = torch.tensor(layer.values["Means"]).view(1, -1, 1, 1)
            return (x - means).mul_(layer.values["Scale"][0])
        if layer.kind == "convolution":
            return self.convolutions[str(layer.output)](x)
        if layer.kind == "relu":
            return F.relu_(x)
        if layer.kind in ("maxPooling", "averagePooling"):
            return pool(layer, x)
        if layer.kind == "sum":
            return x + inputs[1]
        if layer.kind == "upsample":
            return F.interpolate(x, scale_factor=layer.integer("Factor"))
        if layer.kind == "permute":
            return x.permute([int(axis) for axis in layer.values["Order"]])
        if layer.kind == "flatten":
            return x.flatten(layer.integer("Axis"))
        if layer.kind == "concat":
            return torch.cat(inputs, layer.integer("Axis"))
        raise ValueError(f"no training form of the layer type {layer.kind}")

    def forward(self, images):
        blobs = self.run(images)
        return (blobs[self.offset_blob].view(len(images), -1, 4),
                blobs[self.logit_blob].view(len(images), -1, CLASSES))

    @torch.no_grad()
    def detect(self, images):
        """For each image the detection output's rows: class, score, left, top, right, bottom."""
        results = []
        for offsets, logits in zip(*self(images)):
            scores = logits.softmax(1)[:, 1:]
            candidates = (scores >= self.detection.values["Score"][0]).nonzero()
            priors, classes = candidates[:self.detection.integer("KeepTopK")].T
            rows = np.column_stack([classes + 1, scores[priors, classes],
                                    decode(offsets[priors].numpy(), self.priors[priors.numpy()])])
            kept = []
            for row in rows[np.argsort(-rows[:, 1])]:
                rivals = np.array([k[2:] for k in kept if k[0] == row[0]]).reshape(-1, 4)
                if not (overlaps(rivals, row[None, 2:]) > self.detection.values["Nms"][0]).any():
                    kept.append(row)
            results.append(np.array(kept).reshape(-1, 6))
        return results

    @torch.no_grad()
    def export(self, path):
        blocks = [block.contiguous().flatten()
                  for convolution in self.convolutions.values() for block in convolution.folded()]
        torch.cat(blocks).numpy().astype("<f4").tofile(path)

    @classmethod
    def from_weights(cls, index, path):
        """The network as the runtime holds it, read from an exported file."""
        network = cls(index, normalised=False)
        weights = torch.from_numpy(np.fromfile(path, "<f4"))
        nn.utils.vector_to_parameters(weights, network.parameters())
        return network
