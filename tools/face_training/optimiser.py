"""Momentum with orthogonalised updates (Muon), which needs far fewer samples here than Adam."""

import torch


def orthogonalise(matrix):
    """Brings every singular value near 1 with five Newton-Schulz steps."""
    tall = matrix.shape[0] > matrix.shape[1]
    x = (matrix / (matrix.norm() + 1e-7)).bfloat16()
    x = x.T.contiguous() if tall else x
    for _ in range(5):
        gram = x @ x.T
        x = 3.4445 * x + (2.0315 * gram @ gram - 4.775 * gram) @ x
    return (x.T if tall else x).float()


class Muon(torch.optim.Optimizer):
    """For convolution kernels. Steps are sized like AdamW's, so that the two share a rate."""

    def __init__(self, kernels, weight_decay, momentum=0.95):
        super().__init__(kernels, {"lr": 0, "weight_decay": weight_decay, "momentum": momentum})

    @torch.no_grad()
    def step(self):
        for group in self.param_groups:
            for kernel in group["params"]:
                gradient = kernel.grad.flatten(1)
                velocity = self.state[kernel].setdefault("velocity", torch.zeros_like(gradient))
                velocity.mul_(group["momentum"]).add_(gradient)
                update = orthogonalise(gradient.add(velocity, alpha=group["momentum"]))
                kernel.mul_(1 - group["lr"] * group["weight_decay"])
                kernel.sub_(update.reshape(kernel.shape),
                            alpha=group["lr"] * 0.2 * max(update.shape) ** 0.5)
